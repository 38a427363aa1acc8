#include "browserdata/BrowserDatabaseSnapshots.h"

#include "browserdata/BrowserDatabaseSnapshotConnection.h"
#include "browserdata/PrivateFiles.h"

#include "platform/folders/Folders.h"
#include "windows/Log.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cstring>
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

// A file descriptor, closed with its holder; none when negative.
class OpenFile {
public:
    explicit OpenFile(const QString& path) : descriptor_(open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile()
    {
        if (descriptor_ >= 0)
            close(descriptor_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

// Whether the file's next bytes are these; its reading position moves past them.
bool continuesWith(int file, const char* bytes, ssize_t size)
{
    char buffer[1 << 16];
    ssize_t done = 0;
    while (done < size) {
        const ssize_t count = read(file, buffer + done, size_t(size - done));
        if (count <= 0)
            return false;
        done += count;
    }
    return memcmp(buffer, bytes, size_t(size)) == 0;
}

// Copies a file into a new file of its own, readable by this user only; a file larger
// than the cap, or one that grows past it while copied, is not copied. `same` tells
// whether the copy holds exactly the bytes of `earlier` (an open file, or none).
bool copyFile(const QString& from, const QString& to, int earlier, bool& same)
{
    same = false;
    const OpenFile source(from);
    if (source.descriptor() < 0)
        return false;
    struct stat status {};
    bool copied = fstat(source.descriptor(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= sizeCap;
    const int target =
        copied ? open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, PrivateFiles::fileMode)
               : -1;
    copied = copied && target >= 0;
    bool matches = earlier >= 0;
    int64_t total = 0;
    char buffer[1 << 16];
    while (copied) {
        const ssize_t count = read(source.descriptor(), buffer, sizeof buffer);
        if (count == 0)
            break;
        total += count;
        copied = count > 0 && total <= sizeCap && write(target, buffer, size_t(count)) == count;
        matches = matches && copied && continuesWith(earlier, buffer, count);
    }
    if (target >= 0) {
        copied = close(target) == 0 && copied;
        if (!copied)
            QFile::remove(to);
    }
    char next = 0;
    same = copied && matches && read(earlier, &next, 1) == 0;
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
    const auto known = copies.constFind(path);
    if (known != copies.constEnd() && now() - known->made < maxAge)
        return known->connection;
    // The copy this one replaces is read alongside, before its folder goes: when the new
    // copy holds the same bytes, the answers of the old one still hold. Its connection
    // closes as soon as no read holds it any more.
    const std::shared_ptr<SnapshotConnection> earlier = known != copies.constEnd() ? known->connection : nullptr;
    copies.remove(path);
    const QString noFile;
    const OpenFile earlierDatabase(earlier ? earlier->path() : noFile);
    const OpenFile earlierLog(earlier ? earlier->path() + logSuffix : noFile);
    const QString root = folder();
    const QString sub = root + QLatin1Char('/') + copyName(path);
    const QString database = sub + QLatin1Char('/') + databaseName;
    bool same = false;
    const bool made = PrivateFiles::makeFolder(root) && (QDir(sub).removeRecursively(), PrivateFiles::makeFolder(sub))
        && copyFile(path, database, earlierDatabase.descriptor(), same);
    if (!made) {
        Log::debug(Log::Category::favicon, copyFailedLine);
        return nullptr;
    }
    // Without its log the copy holds what the browser last checkpointed, which is still useful.
    bool sameLog = earlierLog.descriptor() < 0;
    if (QFile::exists(path + logSuffix))
        copyFile(path + logSuffix, database + logSuffix, earlierLog.descriptor(), sameLog);
    const auto connection = std::make_shared<SnapshotConnection>(database);
    if (same && sameLog)
        connection->takeAnswers(*earlier);
    copies.insert(path, Copy{connection, now()});
    return connection;
}

} // namespace BrowserDatabase::Snapshots
