#pragma once

#include "desktop/support/ChildProcess.h"

#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class KeyReceiver;
class VirtualDesktop;

// Pavrelle itself, started on a virtual desktop as a user would start it, with a home,
// settings, data and cache folders of its own; stopped with this object.
class RunningProgram {
public:
    // Null when the program could not be started. It reaches the desktop's own session
    // bus when the desktop has started one, and no session bus otherwise (then nothing
    // waits for an accessibility grant).
    // A person who has finished setting up, unless `firstStart` (the onboarding window then
    // opens at launch), with `settings` (on-off settings by key) besides. `launcher`, when
    // given, is a command that ends by running the program with the arguments that follow it
    // (e.g. one that first mounts folders in a namespace of its own). `desktopFiles` (contents
    // by file name) are installed in its own applications folder, as a person's installed
    // applications are.
    static std::unique_ptr<RunningProgram> start(VirtualDesktop& desktop, bool firstStart = false,
                                                 const QHash<QString, bool>& settings = {},
                                                 const QStringList& launcher = {},
                                                 const QHash<QString, QByteArray>& desktopFiles = {});
    // Starts the program once more with the same home and environment, as a person starting it
    // again would; the process runs until it ends by itself.
    std::unique_ptr<ChildProcess> startAgain() const;
    QString configHome() const;
    // The settings file, as the start above left it for the program.
    QString settingsFile() const;

    pid_t pid() const { return process_->pid(); }
    // $XDG_DATA_HOME of the program.
    QString dataHome() const;
    // What it has written to its standard error, its log lines where no journal runs.
    QString errorOutput() const;
    // Ends it as the session's end would (a polite signal); true when it exited in time.
    bool quit(double seconds);
    // Waits for it to end by itself; true when it did in time.
    bool waitForExit(double seconds) { return process_->waitForExit(seconds); }
    // The status it exited with; absent while it runs or when a signal ended it (a crash).
    std::optional<int> exitStatus() const { return process_->exitStatus(); }
    // Once the program has relaunched itself: waits for this process to end with status 0 and
    // goes on with the one that replaced it. False when it did not end so in time or no
    // process says it replaced it.
    bool followRelaunch(double seconds);
    // Every running process of the program with this one's home folder.
    QList<pid_t> processesOfItsHome() const;

    // Waits until the program's main loop has answered a ping sent to one of its windows,
    // which it does only after the work queued before it, its launch included; false when
    // it made no window or did not answer in time.
    bool waitUntilIdle(VirtualDesktop& desktop) const;
    // True while one of its switcher panels is shown.
    bool panelShown(VirtualDesktop& desktop) const;
    // Holds Super and presses Tab until a panel shows; Super stays down. The program takes
    // its shortcut a moment after it starts: a press before that reaches `front`, the
    // window in front, and is made again.
    bool openSwitcher(VirtualDesktop& desktop, KeyReceiver& front) const;

private:
    RunningProgram() = default;

    QHash<QByteArray, QByteArray> environment_;
    QStringList launcher_;
    QTemporaryDir home_;
    std::unique_ptr<ChildProcess> process_;
};
