#include "browserdata/BrowserDatabase.h"

#include "browserdata/BrowserDatabaseSnapshotConnection.h"
#include "browserdata/BrowserDatabaseSnapshots.h"
#include "windows/Log.h"

#include <QUrl>

#include <cerrno>
#include <sqlite3.h>

namespace BrowserDatabase {

namespace {

const QString permissionNeededFormat = QStringLiteral("browser data not readable (errno %1); folder permission needed");
const QString readFailedFormat = QStringLiteral("sqlite read failed: %1");

enum class Outcome { rows, locked, failed };

template <class Value>
struct Attempt {
    Outcome outcome = Outcome::failed;
    Value value{};
    // Every step ended without an error.
    bool whole = false;
};

bool isLockCode(int code)
{
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// Logs why the connection failed; a permission failure also goes to the caller.
void reportFailure(sqlite3* connection, const PermissionCallback& callback)
{
    if (!connection)
        return;
    const int number = sqlite3_system_errno(connection);
    if (number == EACCES || number == EPERM) {
        Log::notice(Log::Category::favicon, permissionNeededFormat.arg(number));
        if (callback)
            callback(std::error_code(number, std::generic_category()));
        return;
    }
    Log::debug(Log::Category::favicon, readFailedFormat.arg(sqlite3_errcode(connection)));
}

// The path goes into a URI percent-encoded, so that spaces, "?" and "#" in it stay part of
// the path. None when the file cannot be opened, which is reported.
sqlite3* open(const QString& path, bool readOnly, const PermissionCallback& callback)
{
    QByteArray uri = "file:" + QUrl::toPercentEncoding(path, "/");
    if (readOnly)
        uri += "?mode=ro";
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_URI;
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(uri.constData(), &connection, flags, nullptr) != SQLITE_OK || !connection) {
        reportFailure(connection, callback);
        sqlite3_close(connection);
        return nullptr;
    }
    sqlite3_busy_timeout(connection, busyTimeoutMilliseconds);
    return connection;
}

// A statement that could not be prepared: locked when the file was busy, else a failure.
template <class Value>
Attempt<Value> unprepared(sqlite3* connection, const PermissionCallback& callback)
{
    Attempt<Value> attempt;
    if (isLockCode(sqlite3_errcode(connection)))
        attempt.outcome = Outcome::locked;
    else
        reportFailure(connection, callback);
    return attempt;
}

// Binds the arguments as ?1, ?2, ... and reads; a lock met on the way discards what was read.
template <class Value, class Read>
Attempt<Value> execute(sqlite3* connection, sqlite3_stmt* statement, const QStringList& arguments,
                       const PermissionCallback& callback, const Read& read)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QByteArray argument = arguments[i].toUtf8();
        sqlite3_bind_text(statement, i + 1, argument.constData(), int(argument.size()), SQLITE_TRANSIENT);
    }
    Attempt<Value> attempt{Outcome::rows, read(statement)};
    const int code = sqlite3_errcode(connection);
    if (isLockCode(code)) {
        attempt = {Outcome::locked, Value{}};
    } else if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE) {
        reportFailure(connection, callback);
    } else {
        attempt.whole = true;
    }
    return attempt;
}

// One attempt on the browser's file, on a connection of its own: none is kept open on a
// browser's file, where it could stand in the browser's way.
template <class Value, class Read>
Attempt<Value> run(const QString& path, const QString& sql, const QStringList& arguments,
                   const PermissionCallback& callback, const Read& read)
{
    sqlite3* connection = open(path, true, callback);
    if (!connection)
        return {};
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    Attempt<Value> attempt;
    if (sqlite3_prepare_v2(connection, text.constData(), -1, &statement, nullptr) != SQLITE_OK || !statement)
        attempt = unprepared<Value>(connection, callback);
    else
        attempt = execute<Value>(connection, statement, arguments, callback, read);
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    return attempt;
}

// One attempt on a snapshot copy, on its kept connection. A question it answered whole
// before is answered the same again without reading.
template <class Value, class Read>
Attempt<Value> runOnCopy(SnapshotConnection& copy, const SnapshotConnection::Question& question, const Read& read)
{
    std::lock_guard guard(copy.mutex());
    if (const SnapshotConnection::Answer* answer = copy.answer(question))
        return {Outcome::rows, std::get<Value>(*answer), true};
    if (!copy.connection())
        copy.keep(open(copy.path(), false, {}));
    sqlite3* connection = copy.connection();
    if (!connection)
        return {};
    const QByteArray text = question.sql.toUtf8();
    sqlite3_stmt* statement = copy.statement(text);
    if (!statement) {
        if (sqlite3_prepare_v3(connection, text.constData(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK
            || !statement) {
            sqlite3_finalize(statement);
            return unprepared<Value>(connection, {});
        }
        copy.keep(text, statement);
    }
    Attempt<Value> attempt = execute<Value>(connection, statement, question.arguments, {}, read);
    // Ends the read, so the statement is ready for the next one.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (attempt.outcome == Outcome::rows && attempt.whole)
        copy.keep(question, attempt.value);
    return attempt;
}

// The file itself unless it is known to be locked, else (or when it turns out locked)
// its copy. A copy's failures are logged but never reported as the folder's.
template <class Value, class Read>
std::optional<Value> query(const QString& path, const SnapshotConnection::Question& question,
                           const PermissionCallback& callback, const Read& read)
{
    if (!Snapshots::isLocked(path)) {
        Attempt<Value> attempt = run<Value>(path, question.sql, question.arguments, callback, read);
        if (attempt.outcome == Outcome::rows)
            return std::move(attempt.value);
        if (attempt.outcome == Outcome::failed)
            return std::nullopt;
        Snapshots::noteLocked(path);
    }
    const std::shared_ptr<SnapshotConnection> copy = Snapshots::copy(path);
    if (!copy)
        return std::nullopt;
    Attempt<Value> attempt = runOnCopy<Value>(*copy, question, read);
    if (attempt.outcome == Outcome::rows)
        return std::move(attempt.value);
    return std::nullopt;
}

} // namespace

std::optional<QList<Row>> readRows(const QString& path, const QString& sql, const QStringList& arguments, int limit,
                                   const PermissionCallback& onPermissionError)
{
    const SnapshotConnection::Question question{false, limit, sql, arguments};
    return query<QList<Row>>(path, question, onPermissionError, [limit](sqlite3_stmt* statement) {
        QList<Row> rows;
        while (rows.size() < limit && sqlite3_step(statement) == SQLITE_ROW) {
            Row row;
            const int columns = sqlite3_column_count(statement);
            for (int column = 0; column < columns; ++column) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                row.append(text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString());
            }
            rows.append(row);
        }
        return rows;
    });
}

std::optional<QByteArray> readBlob(const QString& path, const QString& sql, const QStringList& arguments,
                                   const PermissionCallback& onPermissionError)
{
    const SnapshotConnection::Question question{true, 0, sql, arguments};
    const std::optional<std::optional<QByteArray>> value =
        query<std::optional<QByteArray>>(path, question, onPermissionError, [](sqlite3_stmt* statement) {
            std::optional<QByteArray> bytes;
            if (sqlite3_step(statement) != SQLITE_ROW)
                return bytes;
            if (const void* blob = sqlite3_column_blob(statement, 0))
                bytes = QByteArray(static_cast<const char*>(blob), sqlite3_column_bytes(statement, 0));
            return bytes;
        });
    return value.value_or(std::nullopt);
}

} // namespace BrowserDatabase
