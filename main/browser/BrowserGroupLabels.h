#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Values read from Chromium tab-group labels and window titles.
namespace BrowserGroupLabels {

// Whether a window title names a private or guest window.
bool isPrivate(const QString& windowTitle);
// The profile name that follows the browser name in a window title.
std::optional<QString> profile(const QString& windowTitle);
// The tab count of a tab-group label.
std::optional<int64_t> tabCount(const QString& label);
// The name of a named tab group; unnamed groups have none.
std::optional<QString> groupName(const QString& label);

} // namespace BrowserGroupLabels
