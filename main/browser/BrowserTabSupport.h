#pragma once

#include <QString>

#include <optional>

// Whether an application's windows offer rows for their tabs or places: the driven
// Chromium-family browsers and the sidebar applications.
namespace BrowserTabSupport {
bool supports(const std::optional<QString>& bundleID);
}
