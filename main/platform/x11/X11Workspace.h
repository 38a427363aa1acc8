#pragma once

#include "platform/workspace/Workspace.h"
#include "platform/x11/ApplicationDirectory.h"
#include "platform/x11/EventPump.h"

#include <QHash>

#include <atomic>
#include <memory>
#include <mutex>

namespace platform::x11 {

// Applications are the processes behind the managed windows. Hiding iconifies all of an
// application's windows; terminating asks each of them to close, never with a signal.
class X11Workspace : public Workspace {
public:
    explicit X11Workspace(DesktopFiles files = DesktopFiles(DesktopFiles::standardFolders()));
    ~X11Workspace() override;

    QList<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> runningApplication(pid_t pid) override;
    pid_t frontmostPid() override;
    pid_t ownPid() override;
    bool activate(pid_t pid) override;
    bool hide(pid_t pid) override;
    bool unhide(pid_t pid) override;
    bool terminate(pid_t pid) override;
    // Only an application whose desktop file claims the address's scheme is given it, by
    // its desktop file's command line.
    bool open(const QUrl& url, pid_t application) override;
    // Through the XTest extension, the modifiers held around the key.
    bool postKey(pid_t pid, int64_t key, uint64_t flags) override;
    // Through the XTest extension; the pointer stays where it clicked, as after a click by hand.
    bool postClick(pid_t pid, QPointF point) override;
    // The largest-fitting image a window of the process publishes, else its desktop file's,
    // else the icon pixmap a window of it hints at.
    std::optional<QImage> icon(pid_t pid) override;
    std::optional<QString> installedApplicationName(const QString& bundleID) override;
    ObserverId addObserver(std::function<void(const WorkspaceEvent&)> observer) override;
    void removeObserver(ObserverId id) override;

private:
    struct Observers;
    struct Watch;
    struct Latest;

    ApplicationDirectory directory_;
    // The application in front when the window manager last named one.
    std::atomic<pid_t> lastFrontmost_{0};
    std::shared_ptr<Observers> observers_;
    std::shared_ptr<Latest> latest_;
    std::unique_ptr<EventPump> pump_;
};

} // namespace platform::x11
