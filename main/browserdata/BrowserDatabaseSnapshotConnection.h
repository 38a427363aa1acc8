#pragma once

#include "browserdata/BrowserDatabase.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace BrowserDatabase {

// A snapshot copy does not change while it is reused, so one connection serves all its
// reads, keeping its prepared statements and the answers it gave; both go with the copy.
// Reads take `mutex` for their whole length, so the connection serves one thread at a time.
class SnapshotConnection {
public:
    // What one read asks: the same question of the same copy always has the same answer.
    struct Question {
        bool blob = false;
        int limit = 0;
        QString sql;
        QStringList arguments;
        friend bool operator==(const Question&, const Question&) = default;
    };
    using Answer = std::variant<QList<Row>, std::optional<QByteArray>>;

    // Answers kept per copy; past either bound they are all dropped at once.
    static constexpr int answerLimit = 500;
    static constexpr qsizetype answerByteLimit = qsizetype(1) << 20;
    // Statements kept per copy; past this they are all finalized at once.
    static constexpr int statementLimit = 32;

    explicit SnapshotConnection(QString path) : path_(std::move(path)) {}
    ~SnapshotConnection();
    SnapshotConnection(const SnapshotConnection&) = delete;
    SnapshotConnection& operator=(const SnapshotConnection&) = delete;

    // The copy's database file.
    const QString& path() const { return path_; }
    std::mutex& mutex() { return mutex_; }

    // The open connection, or none before the first read or after one that failed to open.
    sqlite3* connection() const { return connection_; }
    void keep(sqlite3* connection) { connection_ = connection; }
    sqlite3_stmt* statement(const QByteArray& sql) const { return statements_.value(sql); }
    void keep(const QByteArray& sql, sqlite3_stmt* statement);

    const Answer* answer(const Question& question) const;
    void keep(const Question& question, Answer answer);
    // Takes the answers of an earlier copy that holds the same bytes.
    void takeAnswers(SnapshotConnection& earlier);

private:
    void finalizeStatements();

    QString path_;
    std::mutex mutex_;
    sqlite3* connection_ = nullptr;
    QHash<QByteArray, sqlite3_stmt*> statements_;
    QHash<Question, Answer> answers_;
    qsizetype answerBytes_ = 0;
};

size_t qHash(const SnapshotConnection::Question& question, size_t seed = 0);

} // namespace BrowserDatabase
