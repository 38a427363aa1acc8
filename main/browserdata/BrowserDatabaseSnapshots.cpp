#include "browserdata/BrowserDatabaseSnapshots.h"

#include "browserdata/BrowserDatabaseSnapshotConnection.h"
#include "browserdata/PrivateFiles.h"

#include "platform/folders/Folders.h"
#include "windows/Log.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace BrowserDatabase::Snapshots {

namespace {

const QString copyFailedLine = QStringLiteral("snapshot copy failed");
const QString databaseName = QStringLiteral("db");
const QString logSuffix = QStringLiteral("-wal");

struct Copy {
    std::shared_ptr<SnapshotConnection> connection;
    platform::Seconds made = 0;
};

std::mutex lock;
QHash<QString, platform::Seconds> lockedUntil;
QHash<QString, Copy> copies;

platform::Seconds now()
{
    return platform::Dispatcher::shared().clock().monotonic();
}

// Copies a file into a new file of its own, readable by this user only; a file larger
// than the cap, or one that grows past it while copied, is not copied.
bool copyFile(const QString& from, const QString& to)
{
    const int source = open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    struct stat status {};
    bool copied = fstat(source, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= sizeCap;
    const int target =
        copied ? open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, PrivateFiles::fileMode)
               : -1;
    copied = copied && target >= 0;
    int64_t total = 0;
    char buffer[1 << 16];
    while (copied) {
        const ssize_t count = read(source, buffer, sizeof buffer);
        if (count == 0)
            break;
        total += count;
        copied = count > 0 && total <= sizeCap && write(target, buffer, size_t(count)) == count;
    }
    close(source);
    if (target >= 0) {
        copied = close(target) == 0 && copied;
        if (!copied)
            QFile::remove(to);
    }
    return copied;
}

QString copyName(const QString& path)
{
    return QString::number(qint64(qHash(path, 0)), 36).replace(QLatin1Char('-'), QLatin1Char('m'));
}

} // namespace

QString folder()
{
    return platform::Folders::shared().temporary + QLatin1Char('/') + folderName;
}

void removeAll()
{
    {
        std::lock_guard guard(lock);
        copies.clear();
    }
    QDir(folder()).removeRecursively();
}

bool isLocked(const QString& path)
{
    std::lock_guard guard(lock);
    const auto until = lockedUntil.constFind(path);
    return until != lockedUntil.constEnd() && *until > now();
}

void noteLocked(const QString& path)
{
    std::lock_guard guard(lock);
    lockedUntil.insert(path, now() + maxAge);
}

std::shared_ptr<SnapshotConnection> copy(const QString& path)
{
    std::lock_guard guard(lock);
    if (const auto known = copies.constFind(path); known != copies.constEnd() && now() - known->made < maxAge)
        return known->connection;
    // The old copy's connection closes as soon as no read holds it any more.
    copies.remove(path);
    const QString root = folder();
    const QString sub = root + QLatin1Char('/') + copyName(path);
    const QString database = sub + QLatin1Char('/') + databaseName;
    const bool made = PrivateFiles::makeFolder(root) && (QDir(sub).removeRecursively(), PrivateFiles::makeFolder(sub))
        && copyFile(path, database);
    if (!made) {
        Log::debug(Log::Category::favicon, copyFailedLine);
        return nullptr;
    }
    // Without its log the copy holds what the browser last checkpointed, which is still useful.
    if (QFile::exists(path + logSuffix))
        copyFile(path + logSuffix, database + logSuffix);
    const auto connection = std::make_shared<SnapshotConnection>(database);
    copies.insert(path, Copy{connection, now()});
    return connection;
}

} // namespace BrowserDatabase::Snapshots
