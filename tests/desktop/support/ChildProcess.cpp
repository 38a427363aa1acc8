/*
 * Starts programs and tracks their end through a pidfd, a descriptor that poll can wait on with a
 * time limit. start prepares the arguments and environment, forks, and returns only once the child
 * has executed the command or failed to. stop, which the destructor also calls, goes through
 * waitForExit, and both finish in reap. From then on reaped_ is set and the process id is no
 * longer signalled, since the system may give the number to another process.
 */
#include "desktop/support/ChildProcess.h"

#include "desktop/support/Deadline.h"

#include <QList>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
// In the forked child: only calls that are safe between fork and exec. The child is killed
// when the test's process ends, crashed or not: the desktop's processes left running would
// keep ctest's output pipe open, and ctest would wait for them until its time-out.
[[noreturn]] void runChild(pid_t parent, int passFd, const QByteArray& errorPath, const QList<char*>& argv,
                           const QList<char*>& envp, int startReport)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before the prctl call, its death signal will never come, so the child
    // checks for a new parent and leaves by itself.
    if (getppid() != parent)
        _exit(127);
    // dup2 of 3 onto itself would change nothing and leave close-on-exec set, so the flag is
    // cleared instead. A copy made by dup2 starts without that flag.
    if (passFd == 3)
        fcntl(passFd, F_SETFD, 0);
    else if (passFd >= 0)
        dup2(passFd, 3);
    if (!errorPath.isEmpty()) {
        const int error = open(errorPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (error >= 0)
            dup2(error, STDERR_FILENO);
    }
    execvpe(argv[0], argv.data(), envp.data());
    const int failure = errno;
    [[maybe_unused]] const ssize_t written = write(startReport, &failure, sizeof failure);
    _exit(127);
}
} // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const QStringList& command,
                                                  const QHash<QByteArray, QByteArray>& environment, int passFd,
                                                  const QString& errorFile)
{
    if (command.isEmpty())
        return nullptr;
    QList<QByteArray> strings;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        // An inherited variable that the caller sets again is left out, so the child does not get
        // two entries for one name.
        if (!environment.contains(entry.left(entry.indexOf('='))))
            strings.append(entry);
    }
    for (auto it = environment.constBegin(); it != environment.constEnd(); ++it)
        strings.append(it.key() + '=' + it.value());
    QList<QByteArray> arguments;
    for (const QString& a : command)
        arguments.append(a.toLocal8Bit());

    // These hold pointers into the byte arrays above, so both lists must be complete first and
    // stay untouched until the fork. They are built before it because the child may not allocate
    // memory.
    QList<char*> envp, argv;
    for (QByteArray& s : strings)
        envp.append(s.data());
    envp.append(nullptr);
    for (QByteArray& a : arguments)
        argv.append(a.data());
    argv.append(nullptr);

    const QByteArray errorPath = errorFile.toLocal8Bit();
    // The child writes errno here when it cannot start the command; a successful exec closes it.
    int startReport[2];
    if (pipe2(startReport, O_CLOEXEC) != 0)
        return nullptr;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
        runChild(parent, passFd, errorPath, argv, envp, startReport[1]);
    // Without this the read below would wait forever after a successful exec, as the parent itself
    // would still hold a writing end.
    close(startReport[1]);
    int childError = 0;
    // Blocks until the child has settled: 0 bytes mean that exec closed the pipe, more mean that
    // an errno was sent.
    const bool startFailed = pid < 0 || read(startReport[0], &childError, sizeof childError) > 0;
    close(startReport[0]);
    if (startFailed) {
        // Collects the failed child so that it does not remain as a zombie.
        if (pid > 0)
            waitpid(pid, nullptr, 0);
        return nullptr;
    }
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, pidfd));
}

std::unique_ptr<ChildProcess> ChildProcess::adopt(pid_t pid)
{
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    // Someone else's child cannot be collected with waitpid, so the pidfd is the one way to notice
    // its end.
    if (pidfd < 0)
        return nullptr;
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, pidfd, false));
}

ChildProcess::~ChildProcess()
{
    stop();
    if (pidfd_ >= 0)
        close(pidfd_);
}

bool ChildProcess::waitForExit(double seconds)
{
    if (reaped_)
        return true;
    pollfd fd{pidfd_, POLLIN, 0};
    const Deadline deadline(seconds);
    // A signal can interrupt poll; the wait then resumes with the time that remains, not with the
    // full time again.
    while (poll(&fd, 1, deadline.remainingMs()) < 0) {
        if (deadline.passed())
            return false;
    }
    if (!(fd.revents & POLLIN))
        return false;
    reap();
    return true;
}

void ChildProcess::stop(double seconds)
{
    if (reaped_)
        return;
    kill(pid_, SIGTERM);
    if (waitForExit(seconds))
        return;
    kill(pid_, SIGKILL);
    // For a child, waitpid blocks here until the kill has taken effect. An adopted process is only
    // marked as ended.
    reap();
}

std::optional<int> ChildProcess::exitStatus() const
{
    // waitStatus_ holds a real status only after waitpid has filled it in, which does not happen
    // for an adopted process.
    if (!reaped_ || !isChild_ || !WIFEXITED(waitStatus_))
        return std::nullopt;
    return WEXITSTATUS(waitStatus_);
}

void ChildProcess::reap()
{
    if (isChild_)
        waitpid(pid_, &waitStatus_, 0);
    reaped_ = true;
}
