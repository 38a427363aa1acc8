/*
 * Exercises the log through its two outputs: the ring of recent events and the lines captured in
 * place of the system log. Notices and errors reach both, while debug lines reach only the
 * captured log and can be switched off. Counted messages go out as debug lines except at certain
 * counts, where they become notices and so enter the ring. Each test writes through the Log
 * functions and then reads back one or both outputs.
 */
#include "support/TestEnvironment.h"

#include "windows/Log.h"

#include <thread>
#include <vector>

using Log::Category;
using Log::Level;

class LogTest : public TestEnvironment {};

TEST_F(LogTest, RingKeepsTheNewest200NoticesAndErrors)
{
    // Writes one event more than fits, odd numbers as notices and even ones as errors. "1"
    // therefore drops out and the error "2" becomes the oldest. The debug lines in between must
    // not take up places.
    for (int i = 1; i <= 201; ++i) {
        if (i % 2)
            Log::notice(Category::windows, QString::number(i));
        else
            Log::error(Category::tap, QString::number(i));
        Log::debug(Category::windows, QStringLiteral("debug %1").arg(i));
    }
    const QList<Log::Event> events = Log::recent();
    ASSERT_EQ(events.size(), Log::capacity);
    EXPECT_EQ(events.first().message, "2");
    EXPECT_EQ(events.first().level, Level::error);
    EXPECT_EQ(events.first().category, Category::tap);
    EXPECT_EQ(events.last().message, "201");
    EXPECT_EQ(events.last().level, Level::notice);
    // The simulated clock has not moved since the event, so the two times can be compared exactly.
    EXPECT_EQ(events.last().date, dispatcher().clock().wall());
}

TEST_F(LogTest, LinesReachTheSystemLogUnderSubsystemAndCategory)
{
    Log::notice(Category::browser, "scan done");
    Log::error(Category::spaces, "no desktops");
    Log::debug(Category::favicon, "cache hit");
    // Affects what is logged from here on; "cache hit" was written earlier and stays captured.
    log().setDebugEnabled(false);
    Log::debug(Category::favicon, "hidden");

    const QList<platform::sim::CapturingLog::Line> lines = log().lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].subsystem, Log::subsystem());
    EXPECT_EQ(lines[0].category, "browser");
    EXPECT_EQ(lines[0].level, Level::notice);
    EXPECT_EQ(lines[1].category, "spaces");
    EXPECT_EQ(lines[1].level, Level::error);
    EXPECT_EQ(lines[2].category, "favicon");
    EXPECT_EQ(lines[2].level, Level::debug);
    EXPECT_EQ(lines[2].message, "cache hit");
    EXPECT_EQ(Log::recent().size(), 2) << "debug lines are never kept";
}

TEST_F(LogTest, CountedMessageIsNoticedAtItsFirstAndEvery50thOccurrence)
{
    // Counts 1, 50 and 100 become notices that carry the number. The other 97 go out as debug
    // lines with the bare text. The browser call below is number 101 of the same counter, so it is
    // a debug line as well.
    for (int i = 0; i < 100; ++i)
        Log::count(Category::tap, "Tap re-enabled");
    Log::count(Category::browser, "Tap re-enabled");

    QStringList kept;
    for (const Log::Event& event : Log::recent())
        kept << event.message;
    EXPECT_EQ(kept, (QStringList{"Tap re-enabled (1\u00D7)", "Tap re-enabled (50\u00D7)", "Tap re-enabled (100\u00D7)"}));
    EXPECT_EQ(Log::counts().value("Tap re-enabled"), 101) << "one counter across categories";

    const QStringList tapLines = log().messages("tap");
    ASSERT_EQ(tapLines.size(), 100);
    EXPECT_EQ(tapLines.count("Tap re-enabled"), 97);
    EXPECT_EQ(log().messages("browser"), QStringList{"Tap re-enabled"});
    EXPECT_EQ(log().lines().last().level, Level::debug);
}

TEST_F(LogTest, CountsFromManyThreadsAreNeitherLostNorDoubled)
{
    constexpr int threads = 8;
    // 8 × 250 gives 2000 counts. Notices are due at count 1 and at each multiple of 50, so 1 +
    // 2000 / 50 = 41 are expected; a lost or doubled step would change that or the total.
    constexpr int perThread = 250;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([] {
            for (int i = 0; i < perThread; ++i) {
                Log::count(Category::navigation, "Strip rescanned");
                Log::notice(Category::navigation, "step");
            }
        });
    // All threads must have finished before the results are read, and a std::thread destroyed
    // while still joinable would end the program.
    for (std::thread& worker : workers)
        worker.join();

    EXPECT_EQ(Log::counts().value("Strip rescanned"), threads * perThread);
    EXPECT_EQ(Log::recent().size(), Log::capacity);
    // Only counted notices end in "×)", so the filter leaves out the "step" lines.
    const QStringList noticed = log().messages("navigation").filter("\u00D7)");
    EXPECT_EQ(noticed.size(), 1 + threads * perThread / 50);
}

TEST_F(LogTest, CategoriesHaveTheirRawValues)
{
    QStringList names;
    for (Category category : Log::allCategories) {
        names << Log::rawValue(category);
        EXPECT_EQ(Log::categoryFromRawValue(Log::rawValue(category)), category);
    }
    // Pins the order of allCategories as well as the names; the lookup back is case-sensitive.
    EXPECT_EQ(names, (QStringList{"app", "tap", "windows", "browser", "favicon", "navigation", "spaces"}));
    EXPECT_EQ(Log::categoryFromRawValue("App"), std::nullopt);
}
