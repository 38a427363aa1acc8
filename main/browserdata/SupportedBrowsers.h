#pragma once

#include <QHash>
#include <QString>

#include <optional>

// The Chromium-family browsers whose windows are scanned and whose data folders are read.
namespace SupportedBrowsers {

// Bundle identifier → the browser's data folder, relative to the Application Support folder.
const QHash<QString, QString>& browsers();
bool supports(const std::optional<QString>& bundleID);

} // namespace SupportedBrowsers
