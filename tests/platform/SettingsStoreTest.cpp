/*
 * Checks that a settings store keeps its values, in memory and in its JSON file, through type
 * mix-ups, damaged files, concurrent use and failed writes. Most tests write through one store and
 * read through a second one on the same path, so that the answer can come only from the file.
 * FileSizeLimit makes writes fail on demand for the tests of failure reports, which expect one
 * report per unbroken run of failures.
 */
#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <sys/resource.h>

using platform::SettingsStore;

TEST(SettingsStore, RoundTripsEveryTypeThroughItsFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/Pavrelle/settings.json";
    {
        SettingsStore store(path);
        store.setBool("PavrelleEnabled", false);
        // This is 2^53 + 1, the first whole number a double cannot hold; passing through one would
        // turn it into 9007199254740992.
        store.setInteger("Count", 9007199254740993LL);
        store.setDouble("Ratio", 0.25);
        store.setString("PavrelleLanguage", "ja");
        // The length is given because the first byte is zero; without it the array would end there
        // and be empty.
        store.setBytes("Blob", QByteArray("\x00\xff\x10", 3));
        store.setList("PavrellePinnedApps", {QString("com.google.Chrome"), QVariant(true)});
        store.setDictionary("Grants", {{"chrome", QByteArray("x")}, {"n", QVariant(qint64(3))}});
    }
    // The writing store is gone by now, so these values come from the file alone.
    SettingsStore reread(path);
    EXPECT_TRUE(reread.loadProblem().isEmpty());
    EXPECT_EQ(reread.boolValue("PavrelleEnabled"), false);
    EXPECT_EQ(reread.integerValue("Count"), 9007199254740993LL);
    EXPECT_EQ(reread.doubleValue("Ratio"), 0.25);
    EXPECT_EQ(reread.stringValue("PavrelleLanguage"), QString("ja"));
    EXPECT_EQ(reread.bytesValue("Blob"), QByteArray("\x00\xff\x10", 3));
    const auto pinned = reread.listValue("PavrellePinnedApps");
    ASSERT_TRUE(pinned);
    EXPECT_EQ(pinned->at(0).toString(), "com.google.Chrome");
    // The type is checked and not just the value, as a bool inside a list must not come back as a
    // number or a string.
    EXPECT_EQ(pinned->at(1).typeId(), QMetaType::Bool);
    const auto grants = reread.dictionaryValue("Grants");
    ASSERT_TRUE(grants);
    EXPECT_EQ(grants->value("chrome").toByteArray(), QByteArray("x"));
    // The mask keeps two bits, and zero means neither the group nor others may read the file.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST(SettingsStore, TellsMissingFromAnotherTypeAndLayersOverDefaults)
{
    SettingsStore store;
    store.registerDefaults({{"PavrelleTapLocation", QString("annotated")}, {"PavrelleEnabled", true}});
    // Stores a string over a default that is a bool, so the key has a value of the wrong type.
    store.setString("PavrelleEnabled", "yes");

    // The mistyped value hides the default: the answer is not the registered true.
    EXPECT_FALSE(store.boolValue("PavrelleEnabled")) << "a string is not a bool";
    EXPECT_TRUE(store.value("PavrelleEnabled").has_value()) << "but the key is not missing";
    EXPECT_FALSE(store.value("PavrelleKeepsSwitcherOpen").has_value());
    EXPECT_EQ(store.stringValue("PavrelleTapLocation"), QString("annotated"));
    // Defaults can be read but are not counted as stored.
    EXPECT_FALSE(store.storedKeys().contains("PavrelleTapLocation"));

    store.remove("PavrelleEnabled");
    EXPECT_EQ(store.boolValue("PavrelleEnabled"), true) << "removing a value uncovers the default";
}

TEST(SettingsStore, AnUnreadableFileIsMovedAsideNotOverwritten)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/settings.json";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ this is not json");
    file.close();

    // The file is read on construction, so the damage is already reported and the file moved
    // before any value is set.
    SettingsStore store(path);
    EXPECT_FALSE(store.loadProblem().isEmpty());
    ASSERT_FALSE(store.movedAsidePath().isEmpty());
    QFile kept(store.movedAsidePath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{ this is not json"));

    store.setBool("PavrelleEnabled", true);
    // The original path is free again after the move, so a new file there takes the setting and
    // loads normally.
    EXPECT_EQ(SettingsStore(path).boolValue("PavrelleEnabled"), true);
}

TEST(SettingsStore, ConcurrentWritersAndReadersLoseNothing)
{
    QTemporaryDir dir;
    SettingsStore store(dir.path() + "/settings.json");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 50; ++i) {
                // Each thread writes keys of its own, k0-0 to k3-49 in all, so no write replaces
                // another and the total is exact.
                store.setInteger(QString("k%1-%2").arg(t).arg(i), i);
                // Reads a key this thread has already written, at i = 7 number 3, while the other
                // threads are changing the store.
                store.integerValue(QString("k%1-%2").arg(t).arg(i / 2));
            }
        });
    for (auto& thread : threads)
        thread.join();
    // 4 threads times 50 keys. The count comes from a second store while the first still lives, so
    // every write must have reached the file without waiting for the destructor.
    EXPECT_EQ(SettingsStore(dir.path() + "/settings.json").storedKeys().size(), 200);
}

// A disk that fills up: files may grow no further than a limit set for this process (the
// signal such a write raises is ignored, so the write fails as on a full disk).
class FileSizeLimit {
public:
    // The limit holds for the whole process, every thread and file, so an instance should live
    // only around the writes meant to fail.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before_);
        // Set before the limit is lowered, because the signal's default action ends the process.
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before_;
        // Only the soft limit is lowered; the hard one stays, so the destructor may raise it again
        // without privileges.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the signal handler returns, so at no point can a write over
        // the limit end the test.
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }

private:
    rlimit before_{};
    void (*signal_)(int) = nullptr;
};

TEST(SettingsStore, AWriteThatFailsKeepsThePreviousFileWholeAndIsReportedOncePerRunOfFailures)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/Pavrelle/settings.json";
    SettingsStore store(path);
    QStringList reported;
    store.onWriteFailure = [&](const QString& problem) { reported.append(problem); };
    store.setString("PavrelleLanguage", "ja");
    ASSERT_TRUE(reported.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    {
        // Exactly the present file's size: anything longer fails, and the 4096 bytes below make it
        // longer.
        const FileSizeLimit full(rlim_t(before.size()));
        store.setBytes("PavrellePlaceHistory", QByteArray(4096, 'x'));
        store.setBool("PavrelleEnabled", false);
        // Removing a key fails too, although it shortens the contents, because the large value is
        // still held in memory and is written along with the rest.
        store.remove("PavrelleLanguage");
    }
    // Three failed writes in a row, one report.
    ASSERT_EQ(reported.size(), 1) << reported.join(u'\n').toStdString();
    EXPECT_TRUE(reported.first().contains(path)) << reported.first().toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "the previous file is left as it was";
    file.close();
    EXPECT_EQ(QDir(dir.path() + "/Pavrelle").entryList(QDir::Files), QStringList{"settings.json"})
        << "no partial file is left behind";
    EXPECT_EQ(store.boolValue("PavrelleEnabled"), false) << "the running program keeps the new values";

    // Once there is room again, the next write brings every change to the file.
    store.setInteger("Count", 3);
    // The count stays at 1 because this write succeeded, which also ends the run of failures.
    EXPECT_EQ(reported.size(), 1);
    const SettingsStore reread(path);
    EXPECT_EQ(reread.boolValue("PavrelleEnabled"), false);
    EXPECT_EQ(reread.bytesValue("PavrellePlaceHistory"), QByteArray(4096, 'x'));
    // The removal made while the disk was full has reached the file as well.
    EXPECT_FALSE(reread.value("PavrelleLanguage"));

    // A disk that fills up again is reported again.
    {
        // One byte is too little for any settings file, whatever the store holds.
        const FileSizeLimit full(1);
        store.setInteger("Count", 4);
    }
    // The success in between makes this failure the start of a new run, hence a second report.
    EXPECT_EQ(reported.size(), 2);
}

TEST(SettingsStore, AFolderThatCannotBeWrittenIsReportedAndTheValuesStayInMemory)
{
    // Not even root can make a folder below /proc.
    SettingsStore store(QStringLiteral("/proc/self/Pavrelle/settings.json"));
    QStringList reported;
    store.onWriteFailure = [&](const QString& problem) { reported.append(problem); };
    store.setBool("PavrelleEnabled", false);
    store.setBool("PavrelleKeepsSwitcherOpen", true);
    // Both writes fail with no success between them, so they count as one run.
    EXPECT_EQ(reported.size(), 1);
    EXPECT_EQ(store.boolValue("PavrelleEnabled"), false);
    EXPECT_EQ(store.boolValue("PavrelleKeepsSwitcherOpen"), true);
}
