// The window store on a simulated desktop of 60 applications with 500 windows:
// one publication of the list, a rescan of every application, a validation of the list.

#include "platform/folders/Folders.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/VirtualDispatcher.h"
#include "windows/WindowStore.h"
#include "BenchmarkRun.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times the store through a Desktop that each benchmark builds for itself: its constructor
// installs the simulated services, opens the windows, starts the store and drains the dispatcher,
// so setup stays outside the timed loop. Each pass then makes one store call and runs the
// dispatcher until idle, which counts the work queued by that call in the same pass. Published
// lists come back through onChange, which keeps only the newest.
constexpr int applicationCount = 60;
constexpr int windowCount = 500;
constexpr pid_t firstPid = 1000;

// The simulated desktop and a started store, installed for one benchmark.
class Desktop {
public:
    Desktop() : desktop_(&dispatcher_)
    {
        platform::Dispatcher::install(&dispatcher_);
        platform::Folders::install(platform::Folders::under(scratch_.path()));
        platform::Accessibility::install(&desktop_);
        platform::WindowServer::install(&desktop_);
        platform::Workspace::install(&desktop_);
        QList<AppInfo> apps;
        for (int i = 0; i < applicationCount; ++i) {
            platform::RunningApplication application;
            application.pid = firstPid + i;
            application.localizedName = QStringLiteral("App %1").arg(i);
            application.bundleIdentifier = QStringLiteral("com.example.app%1").arg(i);
            application.launchDate = 1'700'000'000.0 + i;
            desktop_.launch(application, false);
            apps.append(AppInfo::from(application));
        }
        for (int w = 0; w < windowCount; ++w) {
            platform::sim::SimWindowOptions options;
            options.title = QStringLiteral("Document %1 — a reasonably long window title").arg(w);
            // The remainder deals windows out in turn: 500 over 60 applications gives the first 20
            // nine each and the other 40 eight each. Window 60 goes back to firstPid.
            desktop_.openWindow(firstPid + w % applicationCount, 10'000 + w, options, false);
        }
        // Set before start, so that a list published during start or the drain after it reaches
        // latest_.
        store_.onChange = [this](const QList<WindowItem>& items) { latest_ = items; };
        store_.start(apps, firstPid);
        dispatcher_.runUntilIdle();
        for (const AppInfo& info : apps)
            pids_.append(info.pid);
    }
    // The body runs before the members are destroyed, so the services are uninstalled while
    // desktop_ and dispatcher_ still exist.
    ~Desktop()
    {
        platform::Accessibility::install(nullptr);
        platform::WindowServer::install(nullptr);
        platform::Workspace::install(nullptr);
        platform::Dispatcher::install(nullptr);
    }

    WindowStore& store() { return store_; }
    platform::sim::VirtualDispatcher& dispatcher() { return dispatcher_; }
    const QList<WindowItem>& latest() const { return latest_; }
    const QList<pid_t>& pids() const { return pids_; }

private:
    QTemporaryDir scratch_;
    // Declared ahead of desktop_, which takes its address, and so destroyed after both desktop_
    // and store_.
    platform::sim::VirtualDispatcher dispatcher_;
    platform::sim::SimDesktop desktop_;
    WindowStore store_;
    QList<WindowItem> latest_;
    QList<pid_t> pids_;
};

void publication(benchmark::State& state)
{
    Desktop desktop;
    // Checks the setup before timing: once an error is set, the loop below runs no passes.
    if (desktop.latest().size() != windowCount)
        state.SkipWithError("the store did not publish every window");
    for (auto _ : state) {
        desktop.store().appHidden(firstPid, false);
        desktop.dispatcher().runUntilIdle();
        benchmark::DoNotOptimize(desktop.latest().size());
    }
}
BENCHMARK(publication)->Unit(benchmark::kMicrosecond);

void rescanOfAll(benchmark::State& state)
{
    Desktop desktop;
    for (auto _ : state) {
        desktop.store().rescanAll();
        desktop.dispatcher().runUntilIdle();
    }
}
BENCHMARK(rescanOfAll)->Unit(benchmark::kMicrosecond);

void validation(benchmark::State& state)
{
    Desktop desktop;
    // A copy, since latest() returns a reference to a list that onChange may replace during the
    // loop; each pass validates the same rows.
    const QList<WindowItem> items = desktop.latest();
    for (auto _ : state) {
        desktop.store().validate(items, desktop.pids());
        desktop.dispatcher().runUntilIdle();
    }
}
BENCHMARK(validation)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return BenchmarkRun::run(argc, argv);
}
