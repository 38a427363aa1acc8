/*
 * Keeps an in-memory list of recently listed windows and mirrors it to a JSON file. load()
 * replaces the list with the file's still fresh entries, and note() puts the current windows in
 * front of the remembered ones and schedules a write when the order or a title changed. A
 * scheduled write waits on the main queue, then encodes and saves a snapshot on the serial write
 * queue. flush() runs the waiting write early and blocks until that queue has done it.
 */
#include "windows/RecencyStore.h"

#include "platform/files/WholeFile.h"
#include "platform/folders/Folders.h"
#include "platform/workspace/Workspace.h"
#include "windows/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

constexpr int titleHashBytes = 8;
const QString folderName = QStringLiteral("Pavrelle");
const QString fileName = QStringLiteral("window-recency.json");
const QString writeQueueLabel = QStringLiteral("Pavrelle.recency");
// The error's domain and code follow the prefix.
const QString notSavedFormat = QStringLiteral("recency not saved: %1 %2");
const QString fileErrorDomain = QStringLiteral("QFileDevice");

namespace Member {
const QString windowID = QStringLiteral("windowID");
const QString pid = QStringLiteral("pid");
const QString bundleID = QStringLiteral("bundleID");
const QString launchTime = QStringLiteral("launchTime");
const QString titleHash = QStringLiteral("titleHash");
const QString seen = QStringLiteral("seen");
} // namespace Member

double wallNow() { return platform::Dispatcher::shared().clock().wall(); }

// A JSON number that is a whole number within [low, high].
std::optional<qint64> integerIn(const QJsonValue& value, double low, double high)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range check comes before the cast, which would be undefined for a double outside qint64;
    // 1.5 and, for a window number, 4294967296 are refused.
    if (number != std::floor(number) || number < low || number > high)
        return std::nullopt;
    return static_cast<qint64>(number);
}

std::optional<RecencyEntry> decode(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto windowID = integerIn(object.value(Member::windowID), 0, std::numeric_limits<uint32_t>::max());
    const auto pid = integerIn(object.value(Member::pid), std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max());
    const QJsonValue titleHash = object.value(Member::titleHash);
    const QJsonValue seen = object.value(Member::seen);
    const QJsonValue bundleID = object.value(Member::bundleID);
    const QJsonValue launchTime = object.value(Member::launchTime);
    const auto absent = [](const QJsonValue& v) { return v.isUndefined() || v.isNull(); };
    // The application and launch time may be missing or null, but a value of another type rejects
    // the entry, as does a missing required member.
    if (!windowID || !pid || !titleHash.isString() || !seen.isDouble() || !(absent(bundleID) || bundleID.isString())
        || !(absent(launchTime) || launchTime.isDouble()))
        return std::nullopt;
    RecencyEntry entry;
    entry.windowID = static_cast<uint32_t>(*windowID);
    entry.pid = static_cast<pid_t>(*pid);
    if (bundleID.isString())
        entry.bundleID = bundleID.toString();
    if (launchTime.isDouble())
        entry.launchTime = launchTime.toDouble();
    entry.titleHash = titleHash.toString();
    entry.seen = seen.toDouble();
    return entry;
}

std::optional<QList<RecencyEntry>> decodeFile(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<RecencyEntry> entries;
    for (const QJsonValue& value : document.array()) {
        auto entry = decode(value);
        // One bad entry rejects the whole file, so load() never takes over a partly read order.
        if (!entry)
            return std::nullopt;
        entries.append(*entry);
    }
    return entries;
}

QByteArray encode(const QList<RecencyEntry>& entries)
{
    QJsonArray array;
    for (const RecencyEntry& entry : entries) {
        QJsonObject object;
        object.insert(Member::windowID, qint64(entry.windowID));
        object.insert(Member::pid, entry.pid);
        if (entry.bundleID)
            object.insert(Member::bundleID, *entry.bundleID);
        if (entry.launchTime)
            object.insert(Member::launchTime, *entry.launchTime);
        object.insert(Member::titleHash, entry.titleHash);
        object.insert(Member::seen, entry.seen);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Atomically, readable and writable by the user alone: it tells which windows were in use.
void write(const QList<RecencyEntry>& entries, const QString& path)
{
    // The folder may not exist on a first run, and the file cannot be created without it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (const auto failure = platform::WholeFile::write(path, encode(entries), QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        Log::error(Log::Category::windows, notSavedFormat.arg(fileErrorDomain).arg(int(failure->error)));
}

// The colon keeps pairs apart that would otherwise run together: 1 and 23 give "1:23", 12 and 3
// give "12:3".
QString key(pid_t pid, uint32_t windowID) { return QStringLiteral("%1:%2").arg(pid).arg(windowID); }

template <class Field>
bool sameSequence(const QList<RecencyEntry>& a, const QList<RecencyEntry>& b, Field field)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (field(a[i]) != field(b[i]))
            return false;
    return true;
}

} // namespace

RecencyStore& RecencyStore::shared()
{
    static RecencyStore store;
    return store;
}

// The default path is worked out even when a path is given, as the argument of value_or() is
// evaluated first, so Folders must be available either way.
RecencyStore::RecencyStore(std::optional<QString> filePath)
    : filePath_(filePath.value_or(platform::Folders::shared().applicationSupport + QLatin1Char('/') + folderName
                                  + QLatin1Char('/') + fileName)),
      writeQueue_(platform::Dispatcher::shared().serial(writeQueueLabel, platform::Qos::utility))
{
}

RecencyStore::~RecencyStore()
{
    // The waiting task captures this and would touch a destroyed store if it still ran.
    if (pendingWrite_)
        pendingWrite_->item.cancel();
}

QString RecencyStore::titleHash(const QString& text)
{
    // RecencyOrder::rank() hashes live titles with this same function, so a change of digest or
    // length would stop saved titles from matching.
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.left(titleHashBytes).toHex());
}

RecencyOrder RecencyStore::load()
{
    const double now = wallNow();
    QFile file(filePath_);
    if (file.open(QIODevice::ReadOnly)) {
        if (auto decoded = decodeFile(file.readAll())) {
            QList<RecencyEntry> fresh;
            // The saved order is most recent first, so stopping at the limit drops the least
            // recent of the fresh entries.
            for (const RecencyEntry& entry : *decoded)
                if (entry.seen >= now - maxAge && fresh.size() < limit)
                    fresh.append(entry);
            entries_ = fresh;
        }
    }
    return RecencyOrder{entries_};
}

void RecencyStore::note(const QList<WindowItem>& items)
{
    const double now = wallNow();
    QList<RecencyEntry> order;
    QSet<QString> listed;
    for (const WindowItem& item : items) {
        if (item.isFake)
            continue;
        RecencyEntry entry;
        entry.windowID = item.id;
        entry.pid = item.pid;
        entry.bundleID = item.bundleID;
        entry.launchTime = launchTime(item.pid);
        entry.titleHash = titleHash(item.title);
        entry.seen = now;
        order.append(entry);
        listed.insert(key(item.pid, item.id));
    }
    // Remembered windows missing from the list keep their relative order behind the listed ones:
    // with A, B, C remembered and C, A listed, the result is C, A, B.
    for (const RecencyEntry& entry : std::as_const(entries_))
        if (!listed.contains(key(entry.pid, entry.windowID)))
            order.append(entry);
    if (order.size() > limit)
        order.resize(limit);
    // Only window numbers and title hashes are compared; seen is renewed by each call and would
    // otherwise cause a write every time. The new times still reach entries_ and go out with the
    // next write.
    const bool unchanged = sameSequence(order, entries_, [](const RecencyEntry& e) { return e.windowID; })
                           && sameSequence(order, entries_, [](const RecencyEntry& e) { return e.titleHash; });
    entries_ = order;
    if (!unchanged)
        scheduleWrite();
}

void RecencyStore::scheduleWrite()
{
    // Each change restarts the delay, so changes at 0 and 2 seconds give a single write at 5.
    if (pendingWrite_)
        pendingWrite_->item.cancel();
    // Entries and path are copied into the task, so the write queue does not read members that the
    // main thread may be changing.
    platform::Task task = [this, entries = entries_, path = filePath_, queue = writeQueue_] {
        pendingWrite_.reset();
        queue->async([entries, path] { write(entries, path); });
    };
    platform::WorkItem item = platform::Dispatcher::shared().main().asyncAfter(writeDelay, task);
    pendingWrite_ = PendingWrite{item, task};
}

void RecencyStore::flush()
{
    if (!pendingWrite_)
        return;
    // A copy is needed because the task clears pendingWrite_, which would destroy the function
    // while it runs.
    const PendingWrite pending = *pendingWrite_;
    pending.item.cancel();
    pending.task();
    // The queue is serial, so this empty job runs only after the write just queued has finished.
    writeQueue_->sync([] {});
}

std::optional<double> RecencyStore::launchTime(pid_t pid)
{
    const auto cached = launchTimes_.constFind(pid);
    if (cached != launchTimes_.constEnd())
        return *cached;
    // Absent answers are cached too, so an unknown process is not looked up again until the cache
    // is cleared.
    std::optional<double> value;
    if (auto application = platform::Workspace::shared().runningApplication(pid))
        value = application->launchDate;
    // The whole cache goes at once: with 501 entries held, the next new process empties it first.
    if (launchTimes_.size() > launchTimeCacheLimit)
        launchTimes_.clear();
    launchTimes_.insert(pid, value);
    return value;
}
