#pragma once

#include "platform/Shared.h"
#include "platform/workspace/RunningApplication.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <sys/types.h>

namespace platform {

// What the workspace announces about applications and Spaces.
struct WorkspaceEvent {
    enum class Kind { launched, terminated, activated, hidden, unhidden, activeSpaceChanged };
    Kind kind;
    RunningApplication application; // empty for activeSpaceChanged
};

// The running applications and the workspace's commands on them. Events are
// delivered on the main queue, in the order they happened.
class Workspace : public Shared<Workspace> {
public:
    using ObserverId = int;

    virtual ~Workspace() = default;

    virtual QList<RunningApplication> runningApplications() = 0;
    virtual std::optional<RunningApplication> runningApplication(pid_t pid) = 0;
    // 0 when no application is frontmost.
    virtual pid_t frontmostPid() = 0;
    virtual pid_t ownPid() = 0;

    // Each returns whether the request was accepted.
    virtual bool activate(pid_t pid) = 0;
    virtual bool hide(pid_t pid) = 0;
    virtual bool unhide(pid_t pid) = 0;
    // Asks the application to quit, as its own Quit command would.
    virtual bool terminate(pid_t pid) = 0;
    // Hands the address to the application of that process, started from its own program
    // with an argument list, when the application takes addresses of that scheme.
    virtual bool open(const QUrl& url, pid_t application) = 0;
    // Types the key (a mac virtual key code) with the modifier flags into the active
    // window, when that window is the process's; otherwise posts nothing and returns false.
    virtual bool postKey(pid_t pid, int64_t key, uint64_t flags) = 0;
    // Clicks the left button at the screen point (counted from the top left of the main
    // screen, as element positions are), when the active window is the process's and lies
    // on top under the point; otherwise posts nothing and returns false.
    virtual bool postClick(pid_t pid, QPointF point) = 0;
    // The running application's icon; absent when it has none. Main thread only.
    virtual std::optional<QImage> icon(pid_t pid) = 0;
    // The name of an installed application that goes by the bundle identifier, running or
    // not; absent when none is installed.
    virtual std::optional<QString> installedApplicationName(const QString& bundleID) = 0;

    virtual ObserverId addObserver(std::function<void(const WorkspaceEvent&)> observer) = 0;
    virtual void removeObserver(ObserverId id) = 0;
};

} // namespace platform
