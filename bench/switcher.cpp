// The switcher controller with 200 applications, 1,000 windows and 5,000 browser
// tabs known: a session start (also right after a new window list), a panel refresh,
// one search keystroke (also the session's first, typed at once and a moment after the
// panel showed), a browser scan answering during a session (with what it found before,
// and with a change) and one selection step.

#include "platform/folders/Folders.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sim/CapturingLog.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/VirtualDispatcher.h"
#include "support/SimSwitcherEnvironment.h"
#include "BenchmarkRun.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int applicationCount = 200;
constexpr int browserCount = 40;
constexpr int windowsPerApplication = 5;
constexpr int tabsPerBrowserWindow = 25;
constexpr pid_t firstPid = 1000;
// Tabs visited before the benchmark, one per browser window, so that the History tile has places.
constexpr int visitedTabs = 12;
// A person's first key of a search comes at least this long after the panel shows.
constexpr platform::Seconds firstKeyAfterPanel = 0.1;

// A simulated desktop with the controller, its services installed, and the
// window list and browser snapshots published.
class Switcher {
public:
    Switcher() : desktop_(&dispatcher_)
    {
        platform::Dispatcher::install(&dispatcher_);
        platform::Settings::install(&settings_);
        platform::Folders::install(platform::Folders::under(scratch_.path()));
        platform::SystemLog::install(&log_);
        platform::Accessibility::install(&desktop_);
        platform::WindowServer::install(&desktop_);
        platform::Workspace::install(&desktop_);
        environment_.emplace(settings_, dispatcher_);
        environment_->tapHost.setCurrentFlags(platform::ModifierFlag::command);

        for (int a = 0; a < applicationCount; ++a) {
            const bool browser = a < browserCount;
            platform::RunningApplication application;
            application.pid = firstPid + a;
            application.localizedName = browser ? QStringLiteral("Chrome") : QStringLiteral("App %1").arg(a);
            application.bundleIdentifier =
                browser ? QStringLiteral("com.google.Chrome") : QStringLiteral("com.example.app%1").arg(a);
            desktop_.launch(application, false);
            for (int w = 0; w < windowsPerApplication; ++w) {
                WindowItem row;
                row.id = uint32_t(10000 + a * windowsPerApplication + w);
                row.pid = application.pid;
                row.appName = *application.localizedName;
                row.bundleID = application.bundleIdentifier;
                row.title = browser ? QStringLiteral("Docs %1 - Google Chrome").arg(row.id)
                                    : QStringLiteral("Document %1 of App %2").arg(w).arg(a);
                list_.push_back(row);
                if (!browser)
                    continue;
                BrowserNavigationSnapshot snapshot{row.pid, row.title, {}};
                for (int t = 0; t < tabsPerBrowserWindow; ++t) {
                    BrowserNavigationTarget tab;
                    tab.token = QStringLiteral("t%1").arg(t);
                    tab.title = t == 0 ? QStringLiteral("Docs %1").arg(row.id) : QStringLiteral("Page %1 of %2").arg(t).arg(row.id);
                    tab.active = t == 0;
                    tab.url = QStringLiteral("https://site%1.example/path/%2?q=1").arg(t).arg(row.id);
                    snapshot.targets.append(tab);
                }
                snapshots_.append({row, snapshot});
            }
        }
        desktop_.setFrontmost(firstPid + applicationCount - 1, false);
        controller().update(list_);
        for (const auto& [row, snapshot] : snapshots_)
            environment_->provider->deliverNavigation(row.id, snapshot);
        settle();
        for (int visit = 0; visit < visitedTabs; ++visit) {
            const auto& [row, snapshot] = snapshots_[visit * windowsPerApplication];
            WindowItem tab = row;
            tab.browserTarget = snapshot.targets[visit % tabsPerBrowserWindow];
            controller().noteVisit(tab);
        }
    }
    ~Switcher() { environment_.reset(); }

    SwitcherController& controller() { return environment_->controller(); }
    // Ends the session and what it started, and forgets the scans it asked for.
    void finishSession()
    {
        controller().cancel();
        settle();
        environment_->provider->requests.clear();
    }
    // The window store publishes the list again with its last window brought to the front.
    void publishReordered()
    {
        std::rotate(list_.begin(), list_.end() - 1, list_.end());
        controller().update(list_);
        settle();
    }
    void settle() { dispatcher_.runUntilIdle(); }
    // Time passes on the simulated desktop, as it does between a person's keys.
    void wait(platform::Seconds seconds) { dispatcher_.advance(seconds); }
    // The scan of the first browser window answers again with what it found before, or with
    // the title of its last tab changed.
    void deliverFirstSnapshot(bool changed = false)
    {
        BrowserNavigationSnapshot snapshot = snapshots_.front().second;
        if (changed)
            snapshot.targets.last().title += QStringLiteral(" (updated)");
        environment_->provider->deliverNavigation(snapshots_.front().first.id, snapshot);
        settle();
    }

private:
    platform::sim::VirtualDispatcher dispatcher_;
    platform::SettingsStore settings_;
    QTemporaryDir scratch_;
    platform::sim::CapturingLog log_;
    platform::sim::SimDesktop desktop_;
    std::optional<SimSwitcherEnvironment> environment_;
    SwitcherController::Rows list_;
    QList<std::pair<WindowItem, BrowserNavigationSnapshot>> snapshots_;
};

void sessionBegin(benchmark::State& state)
{
    Switcher switcher;
    for (auto _ : state) {
        switcher.controller().tab(false, true, false, 1);
        state.PauseTiming();
        switcher.finishSession();
        state.ResumeTiming();
    }
}
BENCHMARK(sessionBegin)->Unit(benchmark::kMicrosecond);

// A session start right after the window list changed, as after every switch.
void sessionBeginAfterNewList(benchmark::State& state)
{
    Switcher switcher;
    for (auto _ : state) {
        state.PauseTiming();
        switcher.publishReordered();
        state.ResumeTiming();
        switcher.controller().tab(false, true, false, 1);
        state.PauseTiming();
        switcher.finishSession();
        state.ResumeTiming();
    }
}
BENCHMARK(sessionBeginAfterNewList)->Unit(benchmark::kMicrosecond);

void panelRefresh(benchmark::State& state)
{
    Switcher switcher;
    switcher.controller().tab(false, true, false, 1);
    for (auto _ : state)
        switcher.controller().refreshPanel();
}
BENCHMARK(panelRefresh)->Unit(benchmark::kMicrosecond);

void searchKeystroke(benchmark::State& state)
{
    Switcher switcher;
    switcher.controller().tab(false, true, false, 1);
    switcher.controller().beginSearch(std::nullopt);
    const QStringList queries{QStringLiteral("page 3"), QStringLiteral("page 31")};
    // The session's first keystroke gathers what the search looks through; it is measured below.
    switcher.controller().panel().gridView->searchChanged(queries[1]);
    int next = 0;
    for (auto _ : state)
        switcher.controller().panel().gridView->searchChanged(queries[next++ % 2]);
}
BENCHMARK(searchKeystroke)->Unit(benchmark::kMicrosecond);

// The session's first keystroke, `after` seconds after the search field opened.
void typeFirstKey(benchmark::State& state, platform::Seconds after)
{
    Switcher switcher;
    for (auto _ : state) {
        state.PauseTiming();
        switcher.controller().tab(false, true, false, 1);
        switcher.controller().beginSearch(std::nullopt);
        if (after > 0)
            switcher.wait(after);
        state.ResumeTiming();
        switcher.controller().panel().gridView->searchChanged(QStringLiteral("page 3"));
        state.PauseTiming();
        switcher.finishSession();
        state.ResumeTiming();
    }
}

// Typed at once, before the panel had a moment to prepare the search.
void firstSearchKeystroke(benchmark::State& state) { typeFirstKey(state, 0); }
BENCHMARK(firstSearchKeystroke)->Unit(benchmark::kMicrosecond);

// Typed at a person's pace.
void firstSearchKeystrokeAMomentLater(benchmark::State& state) { typeFirstKey(state, firstKeyAfterPanel); }
BENCHMARK(firstSearchKeystrokeAMomentLater)->Unit(benchmark::kMicrosecond);

// A browser window's scan answers while a session is open, as 200 of them do after each session start.
void snapshotDuringSession(benchmark::State& state)
{
    Switcher switcher;
    switcher.controller().tab(false, true, false, 1);
    switcher.settle();
    for (auto _ : state)
        switcher.deliverFirstSnapshot();
}
BENCHMARK(snapshotDuringSession)->Unit(benchmark::kMicrosecond);

// The same window's scan answering with a tab's title changed, then changed back.
void changedSnapshotDuringSession(benchmark::State& state)
{
    Switcher switcher;
    switcher.controller().tab(false, true, false, 1);
    switcher.settle();
    bool changed = false;
    for (auto _ : state)
        switcher.deliverFirstSnapshot(changed = !changed);
}
BENCHMARK(changedSnapshotDuringSession)->Unit(benchmark::kMicrosecond);

void selectionStep(benchmark::State& state)
{
    Switcher switcher;
    switcher.controller().tab(false, true, false, 1);
    for (auto _ : state)
        switcher.controller().step(1);
}
BENCHMARK(selectionStep)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return BenchmarkRun::run(argc, argv);
}
