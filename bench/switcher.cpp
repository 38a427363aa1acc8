// The switcher controller with 200 applications, 1,000 windows and 5,000 browser
// tabs known: a session start, a panel refresh, one search keystroke and one
// selection step.

#include "platform/folders/Folders.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sim/CapturingLog.h"
#include "platform/sim/RecordingAnnouncer.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimDisplaySettings.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimSound.h"
#include "platform/sim/SimTapHost.h"
#include "platform/sim/VirtualDispatcher.h"
#include "support/SimBrowserInfoProvider.h"
#include "support/SimBrowserNavigationActions.h"
#include "support/SimBrowserTabObserver.h"
#include "switcher/controller/SwitcherController.h"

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
        platform::Screens::install(&screens_);
        platform::DisplaySettings::install(&display_);
        platform::Announcer::install(&announcer_);
        platform::TapHost::install(&taps_);
        taps_.setCurrentFlags(platform::ModifierFlag::command);
        auto provider = std::make_unique<SimBrowserInfoProvider>();
        provider_ = provider.get();
        controller_ = std::make_unique<SwitcherController>(settings_, std::move(provider));

        SwitcherController::Rows list;
        QList<std::pair<WindowItem, BrowserNavigationSnapshot>> snapshots;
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
                list.push_back(row);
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
                snapshots.append({row, snapshot});
            }
        }
        desktop_.setFrontmost(firstPid + applicationCount - 1, false);
        controller_->update(list);
        for (const auto& [row, snapshot] : snapshots)
            provider_->deliverNavigation(row.id, snapshot);
        dispatcher_.runUntilIdle();
        for (int visit = 0; visit < visitedTabs; ++visit) {
            const auto& [row, snapshot] = snapshots[visit * windowsPerApplication];
            WindowItem tab = row;
            tab.browserTarget = snapshot.targets[visit % tabsPerBrowserWindow];
            controller_->noteVisit(tab);
        }
    }
    ~Switcher()
    {
        controller_.reset();
        dispatcher_.runUntilIdle();
    }

    SwitcherController& controller() { return *controller_; }
    void settle() { dispatcher_.runUntilIdle(); }

private:
    platform::sim::VirtualDispatcher dispatcher_;
    platform::SettingsStore settings_;
    QTemporaryDir scratch_;
    platform::sim::CapturingLog log_;
    platform::sim::SimDesktop desktop_;
    platform::sim::SimScreens screens_;
    platform::sim::SimDisplaySettings display_;
    platform::sim::RecordingAnnouncer announcer_;
    platform::sim::SimTapHost taps_;
    platform::sim::SimSound sound_;
    SimBrowserNavigationActions navigation_;
    SimBrowserTabObserver tabObserver_;
    SimBrowserInfoProvider* provider_ = nullptr;
    std::unique_ptr<SwitcherController> controller_;
};

void sessionBegin(benchmark::State& state)
{
    Switcher switcher;
    for (auto _ : state) {
        switcher.controller().tab(false, true, false, 1);
        state.PauseTiming();
        switcher.controller().cancel();
        switcher.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(sessionBegin)->Unit(benchmark::kMicrosecond);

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
    int next = 0;
    for (auto _ : state)
        switcher.controller().panel().gridView->searchChanged(queries[next++ % 2]);
}
BENCHMARK(searchKeystroke)->Unit(benchmark::kMicrosecond);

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
