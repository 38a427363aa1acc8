#pragma once

#include "platform/workspace/RunningApplication.h"
#include "platform/x11/ClientInfo.h"
#include "platform/x11/DesktopFiles.h"

#include <QHash>

#include <mutex>

namespace platform::x11 {

// The running applications as the desktop shows them: one per process that owns managed
// windows, named from its desktop file. A process's name and identifier are looked up
// once and kept while it runs.
class ApplicationDirectory {
public:
    explicit ApplicationDirectory(DesktopFiles files) : files_(std::move(files)) {}

    // In the order of the clients given (the first window of each process decides).
    QList<RunningApplication> applications(const QList<ClientInfo>& clients);
    // The Icon of the process's desktop file, found through one of its windows; empty
    // when it has none.
    QString iconName(pid_t pid, const ClientInfo& window);
    // The name of the first installed desktop file that stands for the bundle identifier.
    std::optional<QString> installedName(const QString& bundleID) const;
    // The desktop file of the process, found through one of its windows.
    std::optional<DesktopEntry> entry(pid_t pid, const ClientInfo& window) const;

private:
    struct Identity {
        QString name;
        QString bundleIdentifier;
        QString icon;
        std::optional<double> launchDate;
    };
    Identity identity(pid_t pid, const ClientInfo& window);

    DesktopFiles files_;
    std::mutex mutex_;
    QHash<pid_t, Identity> known_;
};

} // namespace platform::x11
