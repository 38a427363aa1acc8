/*
 * Holds what the reads of one snapshot copy can reuse: prepared statements keyed by their SQL, and
 * answers keyed by the whole question. Either store is emptied outright when it is full, so no
 * order of use is tracked. Answers can pass on to a later copy, while statements end with the
 * connection they were prepared on. Apart from takeAnswers nothing here locks, so a caller must
 * hold mutex().
 */
#include "browserdata/BrowserDatabaseSnapshotConnection.h"

#include <sqlite3.h>

#include <utility>

namespace BrowserDatabase {

namespace {

qsizetype textBytes(const QStringList& texts)
{
    qsizetype bytes = 0;
    for (const QString& text : texts)
        bytes += text.size() * qsizetype(sizeof(QChar));
    return bytes;
}

// About what an answer and its question hold in memory.
qsizetype bytesOf(const SnapshotConnection::Question& question, const SnapshotConnection::Answer& answer)
{
    qsizetype bytes = textBytes(question.arguments) + question.sql.size() * qsizetype(sizeof(QChar));
    if (const auto* rows = std::get_if<QList<Row>>(&answer)) {
        for (const Row& row : *rows)
            bytes += textBytes(row);
    } else if (const auto& blob = std::get<std::optional<QByteArray>>(answer)) {
        bytes += blob->size();
    }
    return bytes;
}

} // namespace

SnapshotConnection::~SnapshotConnection()
{
    // SQLite refuses to close a connection that still has unfinalized statements, so they go
    // first.
    finalizeStatements();
    sqlite3_close(connection_);
}

void SnapshotConnection::keep(const QByteArray& sql, sqlite3_stmt* statement)
{
    // Finalizing here leaves the pointers that statement() gave out earlier dangling.
    if (statements_.size() >= statementLimit)
        finalizeStatements();
    statements_.insert(sql, statement);
}

// The pointer holds only until the kept answers next change.
const SnapshotConnection::Answer* SnapshotConnection::answer(const Question& question) const
{
    const auto found = answers_.constFind(question);
    return found == answers_.constEnd() ? nullptr : &*found;
}

void SnapshotConnection::keep(const Question& question, Answer answer)
{
    const qsizetype bytes = bytesOf(question, answer);
    // With 500 answers held, the next one clears them all and then stands alone.
    if (answers_.size() >= answerLimit || answerBytes_ + bytes > answerByteLimit) {
        answers_.clear();
        answerBytes_ = 0;
    }
    if (bytes > answerByteLimit)
        return;
    answers_.insert(question, std::move(answer));
    answerBytes_ += bytes;
}

void SnapshotConnection::takeAnswers(SnapshotConnection& earlier)
{
    // A read may still be using the earlier copy on another thread.
    std::lock_guard guard(earlier.mutex_);
    answers_ = std::exchange(earlier.answers_, {});
    answerBytes_ = std::exchange(earlier.answerBytes_, 0);
}

void SnapshotConnection::finalizeStatements()
{
    for (sqlite3_stmt* statement : std::as_const(statements_))
        sqlite3_finalize(statement);
    statements_.clear();
}

size_t qHash(const SnapshotConnection::Question& question, size_t seed)
{
    return qHashMulti(seed, question.blob, question.limit, question.sql, question.arguments);
}

} // namespace BrowserDatabase
