#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The Chromium-family browsers whose windows are scanned and whose data folders are read.
namespace SupportedBrowsers {

// Bundle identifier → the browser's data folder, relative to the user's configuration
// folder ($XDG_CONFIG_HOME). The folder is also the key of the browser's grant.
const QHash<QString, QString>& browsers();
bool supports(const std::optional<QString>& bundleID);
// Where a snap or flatpak of the browser keeps the same data folder, relative to the
// home folder, for the data folders of browsers that ship that way.
QStringList packagedFolders(const QString& folder);

} // namespace SupportedBrowsers
