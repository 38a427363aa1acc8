// Reading browser data the way the provider does on its queue, from a Chromium profile made
// from the shared fixture, with the databases locked by another connection as a running
// browser keeps them: the icons of 100 tabs (goal: under 50 ms in all), and the recent pages
// of a History file of 100,000 rows (goal: under 5 ms). Each figure is one whole run,
// repeated; the report gives the median and the 90th percentile of the runs.
//
// Four cases each: the first reads of a profile, which find the lock by waiting out the
// busy time-out; a new snapshot made within the run, with the lock already known; a
// snapshot kept from the runs before; and the reads half a minute later, when both the
// lock and the snapshot are forgotten while the browser has written nothing meanwhile.

#include "browserdata/BrowserDatabaseSnapshots.h"
#include "browserdata/BrowserInfoProvider.h"
#include "browserdata/FixtureProfile.h"
#include "platform/folders/Folders.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sim/CapturingLog.h"
#include "platform/sim/VirtualDispatcher.h"
#include "BenchmarkRun.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int tabCount = 100;
constexpr int historyRowCount = 100000;
constexpr int runs = 30;
const QString browserFolder = QStringLiteral("chromium");

double percentile90(const std::vector<double>& values)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[size_t(std::ceil(0.9 * double(sorted.size()))) - 1];
}

// A connection that holds a database locked, as the browser's own does while it runs.
class HeldLock {
public:
    explicit HeldLock(const QString& path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &db_);
        sqlite3_exec(db_, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
    }
    ~HeldLock()
    {
        sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    sqlite3* db_ = nullptr;
};

// The program's services for browser data, over a scratch home with one Chromium profile:
// the fixture's databases, with a page of its own for each of 100 tabs whose icon is stored,
// and 100,000 visited pages.
class Profile {
public:
    Profile()
    {
        platform::Dispatcher::install(&dispatcher_);
        platform::Folders::install(platform::Folders::under(scratch_.path()));
        settings_ = std::make_unique<platform::SettingsStore>(scratch_.filePath(QStringLiteral("settings.json")));
        platform::Settings::install(settings_.get());
        platform::SystemLog::install(&log_);
        const QString profile =
            FixtureProfile::copyInto(platform::Folders::shared().configuration + QLatin1Char('/') + browserFolder + "/Default");
        FixtureProfile::execute(profile + "/Favicons",
                                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
                                               "INSERT INTO icon_mapping (page_url, icon_id) SELECT "
                                               "'https://site' || i || '.example/page', 1 + i % 2 FROM n")
                                    .arg(tabCount));
        FixtureProfile::execute(profile + "/History",
                                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
                                               "INSERT INTO urls (url, title, visit_count, typed_count, last_visit_time, hidden) "
                                               "SELECT 'https://site' || (i % 500) || '.example/page' || i, 'Page ' || i, 1, 0, "
                                               "13300000000000000 + i * 1000, 0 FROM n")
                                    .arg(historyRowCount));
        for (int tab = 1; tab <= tabCount; ++tab)
            addresses_.append(QStringLiteral("https://site%1.example/page").arg(tab));
        favicons_ = std::make_unique<HeldLock>(profile + "/Favicons");
        history_ = std::make_unique<HeldLock>(profile + "/History");
    }
    ~Profile()
    {
        history_.reset();
        favicons_.reset();
        BrowserDatabase::Snapshots::removeAll();
        platform::SystemLog::install(nullptr);
        platform::Settings::install(nullptr);
        platform::Dispatcher::install(nullptr);
    }

    const QStringList& addresses() const { return addresses_; }
    // Forgets, as time does, which files were locked and which snapshots are young.
    void age() { dispatcher_.advance(BrowserDatabase::Snapshots::maxAge); }

private:
    QTemporaryDir scratch_;
    platform::sim::VirtualDispatcher dispatcher_;
    std::unique_ptr<platform::SettingsStore> settings_;
    platform::sim::CapturingLog log_;
    QStringList addresses_;
    std::unique_ptr<HeldLock> favicons_;
    std::unique_ptr<HeldLock> history_;
};

// The profile the runs of the kept and new snapshot cases share; its locks are found
// before the first run, as a read of each database found them.
std::unique_ptr<Profile> sharedProfile;

Profile& shared()
{
    if (!sharedProfile) {
        sharedProfile = std::make_unique<Profile>();
        BrowserInfoProvider::lookup(sharedProfile->addresses().front(), browserFolder);
        BrowserInfoProvider::recentHistory(browserFolder);
    }
    return *sharedProfile;
}

// How a run begins, outside the measured time.
enum class Start {
    asBefore,
    // The next read makes its snapshot anew.
    withoutSnapshots,
    // Half a minute later.
    later,
};

void begin(benchmark::State& state, Start start)
{
    state.PauseTiming();
    if (start == Start::withoutSnapshots)
        BrowserDatabase::Snapshots::removeAll();
    if (start == Start::later)
        shared().age();
    state.ResumeTiming();
}

// The icons of 100 open tabs, each from the icon database by its page's address.
void tabIcons(benchmark::State& state, const Profile& profile, Start start)
{
    for (auto _ : state) {
        begin(state, start);
        int found = 0;
        for (const QString& address : profile.addresses())
            found += BrowserInfoProvider::lookup(address, browserFolder) ? 1 : 0;
        if (found != tabCount)
            state.SkipWithError("a tab's icon was not found");
    }
}

// A profile of its own per run: nothing of it is known or kept before.
void tabIconsFindingTheLock(benchmark::State& state) { tabIcons(state, Profile(), Start::asBefore); }
void tabIconsThroughANewSnapshot(benchmark::State& state) { tabIcons(state, shared(), Start::withoutSnapshots); }
void tabIconsThroughAKeptSnapshot(benchmark::State& state) { tabIcons(state, shared(), Start::asBefore); }
void tabIconsOfAnUnchangedFileLater(benchmark::State& state) { tabIcons(state, shared(), Start::later); }

// The recent pages that the peek list offers, read from the History database.
void recentPages(benchmark::State& state, Start start)
{
    for (auto _ : state) {
        begin(state, start);
        const QList<BrowserInfoProvider::HistoryEntry> pages = BrowserInfoProvider::recentHistory(browserFolder);
        if (pages.size() != BrowserInfoProvider::recentHistoryLimit)
            state.SkipWithError("the recent pages were not read");
    }
}

void recentPagesFindingTheLock(benchmark::State& state)
{
    const Profile profile;
    recentPages(state, Start::asBefore);
}
void recentPagesThroughANewSnapshot(benchmark::State& state)
{
    shared();
    recentPages(state, Start::withoutSnapshots);
}
void recentPagesThroughAKeptSnapshot(benchmark::State& state)
{
    shared();
    recentPages(state, Start::asBefore);
}
void recentPagesOfAnUnchangedFileLater(benchmark::State& state)
{
    shared();
    recentPages(state, Start::later);
}

void measured(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(runs)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("p90", percentile90);
}

// The cases with a profile of their own come first: a profile's services are the only ones
// while it lives.
BENCHMARK(tabIconsFindingTheLock)->Apply(measured);
BENCHMARK(recentPagesFindingTheLock)->Apply(measured);
BENCHMARK(tabIconsThroughANewSnapshot)->Apply(measured);
BENCHMARK(tabIconsThroughAKeptSnapshot)->Apply(measured);
BENCHMARK(recentPagesThroughANewSnapshot)->Apply(measured);
BENCHMARK(recentPagesThroughAKeptSnapshot)->Apply(measured);
BENCHMARK(tabIconsOfAnUnchangedFileLater)->Apply(measured);
BENCHMARK(recentPagesOfAnUnchangedFileLater)->Apply(measured);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int result = BenchmarkRun::run(argc, argv);
    sharedProfile.reset();
    return result;
}
