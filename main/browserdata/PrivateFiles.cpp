/*
 * Makes folders and files with owner-only modes, and replaces a file by renaming a finished
 * temporary over it.
 */
#include "browserdata/PrivateFiles.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool PrivateFiles::makeFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // A folder that exists already goes on to the same check of type, owner and exact mode as a
    // new one.
    if (mkdir(name.constData(), folderMode) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    return lstat(name.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == getuid()
        && (status.st_mode & 07777) == folderMode;
}

bool PrivateFiles::writeFile(const QString& path, const QByteArray& bytes)
{
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    // mkstemp makes the file anew, never through a link, readable by this user only.
    const int file = mkstemp(temporary.data());
    if (file < 0)
        return false;
    bool written = fchmod(file, fileMode) == 0;
    for (qsizetype done = 0; written && done < bytes.size();) {
        const ssize_t count = write(file, bytes.constData() + done, size_t(bytes.size() - done));
        // A short write continues from done; an error or a count of zero ends the loop as a
        // failure.
        written = count > 0;
        done += written ? count : 0;
    }
    // Close stands first in the condition so that it runs after a failed write too.
    written = close(file) == 0 && written;
    written = written && rename(temporary.constData(), QFile::encodeName(path).constData()) == 0;
    if (!written)
        unlink(temporary.constData());
    return written;
}
