/*
 * Checks reading rows and single values from SQLite files that another connection may hold locked.
 * An unlocked file is read directly; a locked one is copied below Snapshots::folder(), and that
 * copy answers until maxAge has passed. The tests take the lock with a second connection, move the
 * clock with advance(), and count "favicon" log messages to tell a failure from an ordinary lock.
 * Copies and remembered locks outlive a single read, so the fixture removes them before and after
 * a test.
 */
#include "browserdata/BrowserDatabase.h"
#include "browserdata/BrowserDatabaseSnapshots.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// The macro has to expand to a plain string literal, because the rest of the path is joined to it
// at compile time.
const QString fixtureHistory = QStringLiteral(PAVRELLE_FIXTURES "/chromium-156-linux-profile/Default/History");
// The fixed order by id makes the first row, and the rows kept under a limit, predictable.
const QString titlesSQL = QStringLiteral("SELECT title, url FROM urls WHERE url LIKE ?1 ORDER BY id");

// A connection of the test's own, as a running browser holds one.
class Connection {
public:
    explicit Connection(const QString& path) { sqlite3_open(QFile::encodeName(path).constData(), &db_); }
    // Closing rolls back an open transaction and gives up the locks, so a test that ends early
    // does not leave the database locked.
    ~Connection() { sqlite3_close(db_); }
    int execute(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

// lstat looks at a link itself, not at its target. The mask drops the file type and keeps the
// permission bits; a missing path leaves the zeroed struct and gives 0, which matches none of the
// expected modes.
mode_t modeOf(const QString& path)
{
    struct stat status {};
    lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

class BrowserDatabaseTest : public TestEnvironment {
protected:
    BrowserDatabaseTest() { BrowserDatabase::Snapshots::removeAll(); }
    ~BrowserDatabaseTest() override { BrowserDatabase::Snapshots::removeAll(); }

    // A writable copy of the fixture's History, so that the fixture itself is never touched.
    QString history(const QString& folderName = QStringLiteral("Default"))
    {
        const QString folder = folders().home + '/' + folderName;
        QDir().mkpath(folder);
        const QString path = folder + "/History";
        QFile::copy(fixtureHistory, path);
        // The copy takes over the fixture's permissions, which may be read-only, while the tests
        // need to write. As QFile::copy does not overwrite, a test that wants a fresh database
        // passes another folder name.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }
    QStringList debugLines() { return log().messages("favicon"); }
};

} // namespace

TEST_F(BrowserDatabaseTest, ReadsTheRealSchemaWithBoundArgumentsAndJapaneseTitles)
{
    // The characters # and ? have a meaning in a SQLite file URI, so this folder name fails if the
    // path reaches SQLite as an unescaped URI.
    const auto rows = BrowserDatabase::readRows(history("Profile 1 #? x"), titlesSQL, {"%page1%"});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ((*rows)[0], QStringList({"Fixture page 1 — テスト 1", "http://127.0.0.1:8765/page1.html"}));

    // An argument is a value, never SQL.
    const auto injected = BrowserDatabase::readRows(history("B"), titlesSQL, {"x' OR '1'='1"});
    ASSERT_TRUE(injected);
    EXPECT_TRUE(injected->isEmpty());

    const QString path = history("C");
    // A limit of 0 is a successful read with no rows: the comparison needs a list to be present,
    // where a failed read would give none.
    EXPECT_EQ(BrowserDatabase::readRows(path, titlesSQL, {"%"}, 0), QList<BrowserDatabase::Row>());
    EXPECT_EQ(BrowserDatabase::readRows(path, titlesSQL, {"%"}, 2)->size(), 2);
    // NULL turns into an empty string and keeps its place, so the columns after it do not shift.
    EXPECT_EQ(BrowserDatabase::readRows(path, "SELECT NULL, title FROM urls WHERE id = 3")->value(0),
              QStringList({"", "Plain page (3)"}));
    EXPECT_EQ(BrowserDatabase::readBlob(path, "SELECT url FROM urls WHERE title = ?1", {"Plain page (3)"}),
              QByteArray("http://127.0.0.1:8765/plain.html"));
    // For a single value, NULL and a missing row both give nothing, and neither counts as a
    // failure worth a log line.
    EXPECT_FALSE(BrowserDatabase::readBlob(path, "SELECT NULL FROM urls"));
    EXPECT_FALSE(BrowserDatabase::readBlob(path, "SELECT url FROM urls WHERE id = 99"));
    EXPECT_TRUE(debugLines().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(BrowserDatabase::Snapshots::folder())) << "an unlocked file needs no copy";
}

TEST_F(BrowserDatabaseTest, ADatabaseLockedByAnotherConnectionIsReadThroughAPrivateCopy)
{
    const QString path = history();
    Connection browser(path);
    // An exclusive transaction on a database with a rollback journal shuts out readers too, which
    // forces the detour through a copy.
    ASSERT_EQ(browser.execute("BEGIN EXCLUSIVE"), SQLITE_OK);
    ASSERT_EQ(browser.execute("UPDATE urls SET title = 'changed' WHERE id = 1"), SQLITE_OK);
    const QByteArray before = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();

    // Page 4 is the row with id 1, the one with the uncommitted title, so the old title here shows
    // that the pending change did not get into the copy.
    const auto rows = BrowserDatabase::readRows(path, titlesSQL, {"%page4%"});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ((*rows)[0][0], "Fixture page 4 — テスト 4") << "the copy holds what was committed";
    EXPECT_TRUE(BrowserDatabase::Snapshots::isLocked(path));

    const QString folder = BrowserDatabase::Snapshots::folder();
    const QStringList subs = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(subs.size(), 1);
    const QString copy = folder + '/' + subs[0] + "/db";
    // The copy holds private history. The modes are compared exactly, so a umask that lets others
    // read must not show through.
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder + '/' + subs[0]), 0700u);
    EXPECT_EQ(modeOf(copy), 0600u);
    EXPECT_TRUE(folder.startsWith(folders().temporary));

    // Within the copy's age neither the file nor a new copy is touched: a marker survives.
    const QString marker = folder + '/' + subs[0] + "/marker";
    // The temporary QFile closes at the end of the statement and leaves an empty file, which would
    // vanish if the subfolder were made anew.
    QFile(marker).open(QIODevice::WriteOnly);
    advance(10);
    // This row was not asked for before, so the answer has to be read from the copy and cannot be
    // a remembered one.
    EXPECT_EQ(BrowserDatabase::readBlob(path, "SELECT title FROM urls WHERE id = 5"),
              QByteArray("Fixture page 2 — テスト 2"));
    EXPECT_TRUE(QFile::exists(marker));
    // Later the file is tried again; still locked, a fresh copy replaces the folder.
    advance(BrowserDatabase::Snapshots::maxAge + 1);
    EXPECT_TRUE(BrowserDatabase::readRows(path, titlesSQL, {"%"}));
    EXPECT_FALSE(QFile::exists(marker));

    browser.execute("ROLLBACK");
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), before) << "the browser's file is never written";
    EXPECT_TRUE(debugLines().isEmpty()) << "a lock is no failure";

    BrowserDatabase::Snapshots::removeAll();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(BrowserDatabaseTest, ASnapshotFolderThatIsNotPrivateIsNeverUsed)
{
    // folder() gives the path without creating anything, which lets each case put its own object
    // there first.
    const QString folder = BrowserDatabase::Snapshots::folder();
    const QString elsewhere = folders().home + "/elsewhere";
    QDir().mkpath(elsewhere);
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    // In the last case chmod follows mkdir because the umask may take bits away from the mode
    // given to mkdir.
    const QList<Case> cases{
        {"a plain file", [&] { QFile(folder).open(QIODevice::WriteOnly); }},
        {"a link to another folder", [&] { QFile::link(elsewhere, folder); }},
        {"a folder open to others", [&] { mkdir(QFile::encodeName(folder).constData(), 0755); chmod(QFile::encodeName(folder).constData(), 0755); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A database of its own per case keeps a lock or copy remembered for one path from
        // deciding the next case.
        const QString path = history(c.name);
        c.prepare();
        Connection browser(path);
        ASSERT_EQ(browser.execute("BEGIN EXCLUSIVE"), SQLITE_OK);
        log().clear();
        // With the file locked and the copy refused there is no third way to the rows, so the read
        // gives nothing.
        EXPECT_FALSE(BrowserDatabase::readRows(path, titlesSQL, {"%"}));
        EXPECT_EQ(debugLines(), QStringList({"snapshot copy failed"}));
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
        browser.execute("ROLLBACK");
        // QFile::remove takes away the plain file or the link itself and fails on a real folder,
        // which the next line deletes. In this order the link is gone before the recursive removal
        // could follow it into the other folder.
        QFile::remove(folder);
        QDir(folder).removeRecursively();
    }
}

TEST_F(BrowserDatabaseTest, AFileThatIsNotADatabaseGivesNothingAndOneLine)
{
    struct Case {
        const char* name;
        QByteArray content;
    };
    // The first content lacks the SQLite header; the second has the right 16 bytes and nonsense
    // after them, so it fails later. The explicit length 16 makes the terminating zero part of the
    // header.
    const QList<Case> cases{
        {"text", "not a database at all, just some words in a file that is long enough"},
        {"damaged", QByteArray("SQLite format 3\0", 16) + QByteArray(4000, '\xff')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folders().home + '/' + c.name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(c.content);
        file.close();
        log().clear();
        int calls = 0;
        EXPECT_FALSE(BrowserDatabase::readRows(path, titlesSQL, {"%"}, 100, [&](std::error_code) { ++calls; }));
        EXPECT_FALSE(BrowserDatabase::readBlob(path, titlesSQL, {"%"}));
        // Two reads, one by rows and one by value, give one line each. The callback stays silent
        // because a damaged file is no permission problem.
        EXPECT_EQ(debugLines().size(), 2) << debugLines().join('|').toStdString();
        EXPECT_TRUE(debugLines().value(0).startsWith("sqlite read failed: "));
        EXPECT_EQ(calls, 0);
    }
}

TEST_F(BrowserDatabaseTest, AMissingFileIsAFailureButNotAPermissionProblem)
{
    int calls = 0;
    const QString missing = folders().home + "/nowhere/History";
    EXPECT_FALSE(BrowserDatabase::readRows(missing, titlesSQL, {"%"}, 100, [&](std::error_code) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(debugLines().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(missing)) << "nothing is created";
}

TEST_F(BrowserDatabaseTest, AFileThatCannotBeOpenedForPermissionIsReportedOnce)
{
    if (getuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const QString path = history();
    // An empty set clears every permission bit, so even the owner is refused.
    QFile::setPermissions(path, QFileDevice::Permissions());
    std::optional<std::error_code> reported;
    // The optional keeps just the last error, so a second report would go unseen without a
    // separate count.
    int calls = 0;
    EXPECT_FALSE(BrowserDatabase::readRows(path, titlesSQL, {"%"}, 100, [&](std::error_code error) {
        reported = error;
        ++calls;
    }));
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->value(), EACCES);
    // 13 is the value of EACCES on Linux. A permission failure gets this line in place of the
    // "sqlite read failed" one.
    EXPECT_EQ(debugLines(), QStringList({"browser data not readable (errno 13); folder permission needed"}));
}

TEST_F(BrowserDatabaseTest, AnswersFromACopyLastAsLongAsTheCopyHoldsTheSameBytes)
{
    const QString titleSQL = QStringLiteral("SELECT title FROM urls WHERE id = 1");
    // With a write-ahead log, the browser's writes stay in the log and the database file is unchanged.
    for (const char* journal : {"DELETE", "WAL"}) {
        SCOPED_TRACE(journal);
        BrowserDatabase::Snapshots::removeAll();
        const QString path = history(journal);
        // The fallback text differs from every expected title, so a read that gives nothing shows
        // up as such in the failure message.
        const auto title = [&] { return BrowserDatabase::readBlob(path, titleSQL).value_or("absent"); };
        // Built in place because a copied Connection would share the handle and close it twice;
        // the optional allows closing and reopening within the test.
        std::optional<Connection> browser(std::in_place, path);
        // Once it has written, the browser keeps the file locked, as Chromium does.
        ASSERT_EQ(browser->execute("PRAGMA locking_mode = EXCLUSIVE"), SQLITE_OK);
        // The exclusive mode is set first: WAL entered that way keeps its index in the
        // connection's own memory, without a shared-memory file, and other connections stay locked
        // out.
        ASSERT_EQ(browser->execute(QStringLiteral("PRAGMA journal_mode = %1").arg(journal).toUtf8().constData()), SQLITE_OK);
        ASSERT_EQ(browser->execute("UPDATE urls SET title = 'first' WHERE id = 1"), SQLITE_OK);
        // In the WAL round the committed title is still in the log, so a copy of the database file
        // alone would show the old one.
        EXPECT_EQ(title(), "first");

        // Questions that differ in any part get their own answers from the same copy.
        EXPECT_EQ(BrowserDatabase::readRows(path, titlesSQL, {"%page4%"})->value(0).value(0), "first");
        // The same SQL now differs by argument, then by limit, and titleSQL is asked for as rows
        // after it was asked for as a value. An answer remembered by its SQL text alone would be
        // wrong in these lines.
        EXPECT_EQ(BrowserDatabase::readRows(path, titlesSQL, {"%page1%"})->value(0).value(0), "Fixture page 1 — テスト 1");
        EXPECT_EQ(BrowserDatabase::readRows(path, titlesSQL, {"%"}, 1)->size(), 1);
        EXPECT_EQ(BrowserDatabase::readRows(path, titlesSQL, {"%"}, 3)->size(), 3);
        EXPECT_EQ(BrowserDatabase::readRows(path, titleSQL), QList<BrowserDatabase::Row>({{"first"}}));

        struct Step {
            const char* name;
            const char* written;
            std::function<void()> then;
            QByteArray expected;
        };
        // Followed through: "second" is written but the young copy still says "first"; after
        // maxAge it says "second", and stays so when nothing was written. "third" shows after
        // another maxAge, while "fourth" needs no waiting because removing the copies forces a new
        // one.
        const QList<Step> steps{
            {"the copy is still young", "second", [&] { advance(10); }, "first"},
            {"the copy has aged", nullptr, [&] { advance(BrowserDatabase::Snapshots::maxAge); }, "second"},
            {"the copy has aged again, the file unchanged", nullptr, [&] { advance(BrowserDatabase::Snapshots::maxAge); }, "second"},
            {"the copy has aged after a write", "third", [&] { advance(BrowserDatabase::Snapshots::maxAge); }, "third"},
            {"the copies were removed", "fourth", [] { BrowserDatabase::Snapshots::removeAll(); }, "fourth"},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            if (step.written) {
                const QString update = QStringLiteral("UPDATE urls SET title = '%1' WHERE id = 1").arg(step.written);
                ASSERT_EQ(browser->execute(update.toUtf8().constData()), SQLITE_OK);
            }
            // The write comes before the clock moves or the copies go, so the new title is already
            // committed when the question is asked.
            step.then();
            EXPECT_EQ(title(), step.expected);
            // The second question may be answered from memory and has to agree with the first.
            EXPECT_EQ(title(), step.expected) << "asked again";
        }

        // The browser quits, and someone else writes: once the lock is forgotten, the file itself is read.
        browser.reset();
        // The locking mode belongs to a connection, not to the file. This new one locks just for
        // its update, so the file is free to read afterwards.
        browser.emplace(path);
        ASSERT_EQ(browser->execute("UPDATE urls SET title = 'fifth' WHERE id = 1"), SQLITE_OK);
        EXPECT_EQ(title(), "fourth") << "the lock is remembered for a while";
        advance(BrowserDatabase::Snapshots::maxAge + 1);
        EXPECT_EQ(title(), "fifth");
    }
}

TEST_F(BrowserDatabaseTest, AReadOfACopyThatFailedIsTriedAndLoggedAgain)
{
    const QString path = history();
    Connection browser(path);
    // The lock sends the reads to a copy, where answers can be remembered.
    ASSERT_EQ(browser.execute("BEGIN EXCLUSIVE"), SQLITE_OK);
    struct Case {
        const char* name;
        QString sql;
        bool rows;
    };
    // For id 1 the sum is 1 - 9223372036854775807 - 2 = -9223372036854775808, the smallest 64-bit
    // integer. Its absolute value does not fit, so abs() raises an error, after the first SELECT
    // has already delivered its row.
    const QList<Case> cases{
        {"a step fails after the rows before it", "SELECT title FROM urls WHERE id = 1\n"
                                                  "UNION ALL SELECT abs(id - 9223372036854775807 - 2) FROM urls WHERE id = 1", true},
        {"the statement does not prepare", "SELECT nothing FROM nowhere", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // If a failed answer were remembered, the second round would find the freshly cleared log
        // still empty.
        for (int read = 1; read <= 2; ++read) {
            log().clear();
            const auto rows = BrowserDatabase::readRows(path, c.sql);
            EXPECT_EQ(bool(rows), c.rows);
            if (rows) {
                // The rows read before the failing step are handed over, not thrown away; the
                // failure shows in the log alone.
                EXPECT_EQ(*rows, QList<BrowserDatabase::Row>({{"Fixture page 4 — テスト 4"}}));
            }
            EXPECT_EQ(debugLines().size(), 1) << "read " << read;
        }
    }
    browser.execute("ROLLBACK");
}
