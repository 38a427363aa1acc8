#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>
#include <sys/types.h>

// A program a desktop test starts and stops again. The destructor stops it.
class ChildProcess {
public:
    // `environment` is added to this process's own; `passFd` (when not -1) is given to the
    // child as file descriptor 3; its standard error is appended to `errorFile` when one is
    // named. Null when the program cannot be started.
    static std::unique_ptr<ChildProcess> start(const QStringList& command,
                                               const QHash<QByteArray, QByteArray>& environment = {},
                                               int passFd = -1, const QString& errorFile = {});
    // A process this one did not start (its parent is gone); it can be waited for and stopped,
    // but its exit status is unknown. Null when it has already ended.
    static std::unique_ptr<ChildProcess> adopt(pid_t pid);
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    // Ends it: a polite signal first, then, when it lingers past the deadline, a kill.
    void stop(double seconds = 3.0);
    // True when it ended by itself before the deadline.
    bool waitForExit(double seconds);
    // The status it exited with; absent while it runs or when a signal ended it (a crash).
    std::optional<int> exitStatus() const;

private:
    ChildProcess(pid_t pid, int pidfd, bool isChild = true) : pid_(pid), pidfd_(pidfd), isChild_(isChild) {}
    void reap();

    pid_t pid_;
    int pidfd_;
    bool isChild_;
    bool reaped_ = false;
    int waitStatus_ = 0;
};
