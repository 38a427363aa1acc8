/*
 * Tests how the order of recently used windows is noted, saved, loaded and matched to windows
 * again. note() takes the current list and delays the write, flush() writes a pending change at
 * once, and load() reads the file back. Time is simulated, so the tests step through the write
 * delay with advance(). Many of them read with a second store, or remove the file first, to tell
 * what is on disk from what is held in memory. The last test needs no store and checks the ranking
 * rules on a hand-made order.
 */
#include "support/SimDesktopTest.h"
#include "windows/RecencyStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace {

constexpr pid_t editor = 301;
constexpr double day = 86'400;

class RecencyStoreTest : public SimDesktopTest {
protected:
    // The items built below carry no launch time, yet saved entries do, so the editor has to be
    // running before a test notes its windows. The half second shows that fractions survive the
    // file.
    RecencyStoreTest() { launch(editor, "com.example.Editor", 1'700'000'000.5); }

    WindowItem window(uint32_t id, const QString& title = {})
    {
        WindowItem item;
        item.id = id;
        item.pid = editor;
        item.title = title.isEmpty() ? QStringLiteral("Window %1").arg(id) : title;
        item.bundleID = QStringLiteral("com.example.Editor");
        return item;
    }

    // One entry as it stands in the file, without the optional bundleID and launchTime. seen is in
    // seconds on the simulated wall clock.
    QJsonObject entry(uint32_t id, double seen)
    {
        return QJsonObject{{"windowID", qint64(id)}, {"pid", editor}, {"titleHash", "0123456789abcdef"}, {"seen", seen}};
    }

    void writeFile(const QJsonArray& array) { writeRaw(QJsonDocument(array).toJson()); }
    // Creates the folder because the store may not have written anything yet, and replaces the
    // whole file, so it can also hold text that is not JSON.
    void writeRaw(const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(store.filePath()).absolutePath());
        QFile file(store.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    bool fileExists() const { return QFile::exists(store.filePath()); }
    double now() { return dispatcher().clock().wall(); }

    // Built after the SimDesktopTest base and destroyed before it, so the simulated environment is
    // there for the whole life of the store.
    RecencyStore store;
};

// Builds an entry as a loaded file would give it: the title is kept only as a hash, so ranking can
// compare titles but not read them.
RecencyEntry saved(uint32_t id, pid_t pid, std::optional<QString> bundleID, std::optional<double> launchTime,
                   const QString& title)
{
    RecencyEntry entry;
    entry.windowID = id;
    entry.pid = pid;
    entry.bundleID = std::move(bundleID);
    entry.launchTime = launchTime;
    entry.titleHash = RecencyStore::titleHash(title);
    return entry;
}

} // namespace

TEST_F(RecencyStoreTest, TheFileLiesInApplicationSupport)
{
    EXPECT_EQ(store.filePath(), folders().applicationSupport + "/Pavrelle/window-recency.json");
    EXPECT_EQ(dispatcher().createdQueues().value("Pavrelle.recency"), platform::Qos::utility);
}

TEST_F(RecencyStoreTest, ANotedOrderIsWrittenThreeSecondsAfterTheLastChangeAndLoadsBack)
{
    store.note({window(1), window(2)});
    // Each change restarts the three-second wait. At the check below 5.8 s have passed since the
    // first note but only 2.9 s since the second, so there is no file yet; 0.2 s more makes 3.1 s
    // and the write runs.
    advance(2.9);
    store.note({window(2), window(1)});
    advance(2.9);
    EXPECT_FALSE(fileExists());
    advance(0.2);
    ASSERT_TRUE(fileExists());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(store.filePath()).constData(), &status), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A fresh store holds nothing of its own, so what it returns comes from the file. Window 2
    // leads because the second note put it first.
    RecencyStore reloaded;
    const RecencyOrder order = reloaded.load();
    ASSERT_EQ(order.entries.size(), 2);
    EXPECT_EQ(order.entries[0].windowID, 2u);
    EXPECT_EQ(order.entries[0].pid, editor);
    EXPECT_EQ(order.entries[0].bundleID, QString("com.example.Editor"));
    EXPECT_EQ(order.entries[0].launchTime, 1'700'000'000.5);
    EXPECT_EQ(order.entries[0].titleHash, RecencyStore::titleHash("Window 2"));
    EXPECT_EQ(reloaded.savedCount(), 2);
}

TEST_F(RecencyStoreTest, OnlyChangesOfOrderOrTitleScheduleAWrite)
{
    store.note({window(1), window(2)});
    // Gets the first write out of the way, so that a file appearing later belongs to the case
    // being tried.
    store.flush();
    struct Case {
        const char* what;
        QList<WindowItem> list;
        bool writes;
    };
    // The rows build on each other. The third keeps the title "Renamed" from the second, so the
    // order is the only thing that differs.
    const Case cases[] = {
        {"the same list", {window(1), window(2)}, false},
        {"a title changed", {window(1, "Renamed"), window(2)}, true},
        {"another order", {window(2), window(1, "Renamed")}, true},
    };
    for (const Case& c : cases) {
        // With the old file gone, its reappearance shows that this row caused a write.
        QFile::remove(store.filePath());
        advance(1);
        store.note(c.list);
        advance(RecencyStore::writeDelay);
        EXPECT_EQ(fileExists(), c.writes) << c.what;
    }
}

TEST_F(RecencyStoreTest, WindowsMissingFromTheListStayBehindIt)
{
    store.note({window(1), window(2), window(3)});
    WindowItem fake = window(9);
    fake.isFake = true;
    // Windows 1 and 2 are absent from the newer list but keep their relative order behind window
    // 3, giving 3, 1, 2. The fake item is not recorded at all.
    store.note({window(3), fake});
    store.flush();
    RecencyStore reloaded;
    const auto entries = reloaded.load().entries;
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].windowID, 3u);
    EXPECT_EQ(entries[1].windowID, 1u);
    EXPECT_EQ(entries[2].windowID, 2u);
}

TEST_F(RecencyStoreTest, LoadKeepsTheFirst300RecentEntries)
{
    QJsonArray array;
    // 31 days is too old, so this entry is dropped without using up a place. The 350 entries after
    // it are one day old and are cut to the limit, with window 2 leading.
    array.append(entry(1, now() - 31 * day));
    for (uint32_t id = 2; id <= 351; ++id)
        array.append(entry(id, now() - day));
    writeFile(array);
    const auto entries = store.load().entries;
    ASSERT_EQ(entries.size(), RecencyStore::limit);
    EXPECT_EQ(entries.first().windowID, 2u);
}

TEST_F(RecencyStoreTest, AMalformedFileLoadsNothingAndKeepsWhatIsHeld)
{
    // Held in memory throughout. Each rejected file below must leave exactly this entry in place.
    store.note({window(1)});
    const auto valid = entry(2, now());
    struct Case {
        const char* what;
        QJsonValue bad;
    };
    QJsonObject fractional = valid, outOfRange = valid, negative = valid, bigPid = valid, noHash = valid,
                wrongBundle = valid;
    fractional["windowID"] = 1.5;
    // 2^32 is one more than the largest 32-bit window number. Likewise 2^31 for the pid below is
    // one more than a signed 32-bit value can hold.
    outOfRange["windowID"] = 4294967296.0;
    negative["windowID"] = -1;
    bigPid["pid"] = 2147483648.0;
    noHash.remove("titleHash");
    wrongBundle["bundleID"] = 7;
    const Case cases[] = {
        {"fractional window number", fractional}, {"window number beyond 32 bits", outOfRange},
        {"negative window number", negative},     {"pid beyond 32 bits", bigPid},
        {"no title hash", noHash},                {"bundle identifier of another type", wrongBundle},
        {"not an object", QJsonValue(3)},
    };
    for (const Case& c : cases) {
        // The valid entry stands before the bad one, which shows that a single bad entry rejects
        // the whole file and not just itself.
        writeFile(QJsonArray{valid, c.bad});
        const auto entries = store.load().entries;
        ASSERT_EQ(entries.size(), 1) << c.what;
        EXPECT_EQ(entries[0].windowID, 1u) << c.what;
    }
    writeRaw("{not json");
    EXPECT_EQ(store.load().entries.size(), 1);

    // Null counts the same as a missing optional value, and unknown keys are ignored. This file is
    // accepted, so window 2 replaces the held window 1.
    QJsonObject nulls = valid;
    nulls["bundleID"] = QJsonValue::Null;
    nulls["launchTime"] = QJsonValue::Null;
    nulls["extra"] = "ignored";
    writeFile(QJsonArray{nulls});
    const auto entries = store.load().entries;
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].windowID, 2u);
    EXPECT_FALSE(entries[0].bundleID);
}

TEST_F(RecencyStoreTest, FlushWritesAPendingChangeAtOnceAndNothingOtherwise)
{
    store.flush();
    EXPECT_FALSE(fileExists());
    store.note({window(1)});
    store.flush();
    EXPECT_TRUE(fileExists());
    QFile::remove(store.filePath());
    // Lets the original delay run out. The flush has already done that write, so the removed file
    // must not come back.
    advance(RecencyStore::writeDelay);
    EXPECT_FALSE(fileExists()) << "the flushed write does not run again";
}

TEST_F(RecencyStoreTest, AFailedWriteIsLogged)
{
    QDir().mkpath(store.filePath()); // a folder where the file should be
    store.note({window(1)});
    store.flush();
    bool logged = false;
    // Compares just the start of the message, since the reason after it may differ between
    // systems.
    for (const auto& line : log().lines())
        logged |= line.message.startsWith("recency not saved: ");
    EXPECT_TRUE(logged);
}

TEST(RecencyOrder, RanksByNumberAndProcessThenByAnUnambiguousTitle)
{
    RecencyOrder order;
    // The positions matter, because a rank is an index into this list. Two entries share the title
    // "Same" to make it ambiguous, one has no launch time and one has no bundle.
    order.entries = {
        saved(10, 1, "com.a", 100.0, "Inbox"),
        saved(11, 1, "com.a", std::nullopt, "Drafts"),
        saved(12, 1, "com.a", 100.0, "Same"),
        saved(13, 1, "com.a", 100.0, "Same"),
        saved(14, 2, std::nullopt, 100.0, "Loose"),
    };
    struct Case {
        const char* what;
        uint32_t id;
        pid_t pid;
        std::optional<QString> bundleID;
        std::optional<double> launchTime;
        QString title;
        std::optional<int> rank;
    };
    // The first rule needs the same window number and pid, with launch times less than one second
    // apart: 100.0 and 100.9 match, 100.0 and 101.0 do not. An entry without a launch time matches
    // any. The second rule looks for the title within the same bundle and takes it only if exactly
    // one entry has it. The title "x" is saved nowhere, so those rows test the first rule alone.
    const Case cases[] = {
        {"same window and process", 10, 1, "com.a", 100.9, "x", 0},
        {"launch 1.0 s apart is another run", 10, 1, "com.a", 101.0, "x", std::nullopt},
        {"entry without launch time", 11, 1, "com.a", 555.0, "x", 1},
        {"relaunched, unique title", 99, 9, "com.a", 900.0, "Inbox", 0},
        {"relaunched, ambiguous title", 99, 9, "com.a", 900.0, "Same", std::nullopt},
        {"no bundle: first rule only", 14, 2, std::nullopt, 100.0, "Loose", 4},
        {"no bundle: never by title", 98, 2, std::nullopt, 100.0, "Loose", std::nullopt},
        {"empty title", 99, 9, "com.a", 900.0, "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(order.rank(c.id, c.pid, c.bundleID, c.launchTime, c.title), c.rank) << c.what;
}
