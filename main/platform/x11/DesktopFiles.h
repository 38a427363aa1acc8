#pragma once

#include "platform/x11/ClientInfo.h"
#include "platform/x11/DesktopEntry.h"

#include <QHash>
#include <QStringList>

#include <optional>

namespace platform::x11 {

// The installed desktop files, read once, and how a running client is matched to one.
class DesktopFiles {
public:
    // Earlier folders win, as in the XDG search order.
    explicit DesktopFiles(const QStringList& applicationFolders);
    // $XDG_DATA_HOME, then each of $XDG_DATA_DIRS.
    static QStringList dataFolders();
    // The applications folder of each data folder.
    static QStringList standardFolders();

    // The file the launcher named in the process's environment, else one whose
    // StartupWMClass is the window's class, else one named after the class.
    std::optional<DesktopEntry> find(const std::optional<QString>& launchedFile, const std::optional<WmClass>& wmClass) const;
    std::optional<DesktopEntry> byId(const QString& id) const;
    // Every entry, in the order of their ids.
    QList<DesktopEntry> entries() const;

private:
    QHash<QString, DesktopEntry> byId_;          // id → entry
    QHash<QString, QString> byWmClass_;          // lower-case StartupWMClass → id
    QHash<QString, QString> byLowerId_;          // lower-case id → id
};

} // namespace platform::x11
