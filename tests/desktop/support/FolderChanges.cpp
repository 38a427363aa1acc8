/*
 * Wraps an inotify descriptor on one folder, for waits that poll it and then drain it.
 */
#include "desktop/support/FolderChanges.h"

#include <QDir>

#include <sys/inotify.h>
#include <unistd.h>

std::unique_ptr<FolderChanges> FolderChanges::watch(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return nullptr;
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // The object owns the descriptor from here, so a failed watch below closes it too.
    std::unique_ptr<FolderChanges> changes(new FolderChanges(fd));
    // A file saved whole is written under another name and then renamed into place.
    if (inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0)
        return nullptr;
    return changes;
}

FolderChanges::~FolderChanges() { close(fd_); }

void FolderChanges::drain()
{
    char events[4096];
    // The descriptor does not block: read() fails once nothing is queued, which ends the loop.
    while (read(fd_, events, sizeof events) > 0) {
    }
}
