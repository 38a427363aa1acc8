#include "desktop/support/ChildProcess.h"

#include "desktop/support/Deadline.h"

#include <QList>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::unique_ptr<ChildProcess> ChildProcess::start(const QStringList& command,
                                                  const QHash<QByteArray, QByteArray>& environment, int passFd,
                                                  const QString& errorFile)
{
    if (command.isEmpty())
        return nullptr;
    QList<QByteArray> strings;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!environment.contains(entry.left(entry.indexOf('='))))
            strings.append(entry);
    }
    for (auto it = environment.constBegin(); it != environment.constEnd(); ++it)
        strings.append(it.key() + '=' + it.value());
    QList<QByteArray> arguments;
    for (const QString& a : command)
        arguments.append(a.toLocal8Bit());

    QList<char*> envp, argv;
    for (QByteArray& s : strings)
        envp.append(s.data());
    envp.append(nullptr);
    for (QByteArray& a : arguments)
        argv.append(a.data());
    argv.append(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (passFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, passFd, 3);
    const QByteArray errorPath = errorFile.toLocal8Bit();
    if (!errorPath.isEmpty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return nullptr;
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, pidfd));
}

std::unique_ptr<ChildProcess> ChildProcess::adopt(pid_t pid)
{
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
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
    reap();
}

std::optional<int> ChildProcess::exitStatus() const
{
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
