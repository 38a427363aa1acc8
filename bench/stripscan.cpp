// The tab-strip scan of a real Chromium window with 100 tabs, read over AT-SPI as the
// program reads it (its accessibility service, its scan), on a private X server with its own
// session and accessibility buses. Reported as the median and the 90th percentile over the
// scans, with the scans apart (the window's children are read afresh each time) and right
// after one another, next to a walk of the window's whole tree.

#include "desktop/support/ChromiumBrowser.h"
#include "desktop/support/DesktopDispatcher.h"
#include "desktop/support/VirtualDesktop.h"

#include "browserdata/BrowserInfoProvider.h"
#include "platform/log/JournalLog.h"
#include "platform/x11/WindowElement.h"
#include "platform/x11/X11Accessibility.h"
#include "windows/AX.h"

#include <QCoreApplication>
#include <QSet>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTabs = 100;
// A scan cut short by its time limit on a busy machine lists fewer tabs; one that lists far
// fewer found only part of the strip and is not measured.
constexpr int kListedAtLeast = 90;
constexpr int kScans = 20;
// Longer than the time the accessibility service answers a window's children from what it
// read before, so that each scan reads them afresh.
constexpr auto kApart = std::chrono::milliseconds(1100);
constexpr double kStripWait = 120.0;

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::ceil(fraction * double(values.size())));
    return values[std::max<size_t>(rank, 1) - 1];
}

// Every element below `element`, read through the same service: what a scan that does not go
// straight to the strip would read.
int walk(const platform::Element& element)
{
    int count = 1;
    for (const platform::Element& child : AX::elements(element, QStringLiteral("AXChildren"))) {
        AX::string(child, QStringLiteral("AXRole"));
        count += walk(child);
    }
    return count;
}

struct Scene {
    std::unique_ptr<VirtualDesktop> desktop;
    DesktopDispatcher dispatcher;
    platform::JournalLog log;
    platform::x11::X11Accessibility accessibility;
    std::unique_ptr<ChromiumBrowser> browser;
    platform::Element window;
    // The tabs the last scan found while starting; -1 when it found no strip.
    int shownTabs = -1;
    // Of those, the tabs titled after their pages: the pages loaded.
    int loadedTabs = 0;

    ~Scene()
    {
        browser.reset();
        platform::Accessibility::install(nullptr);
        platform::SystemLog::install(nullptr);
        platform::Dispatcher::install(nullptr);
    }

    bool start()
    {
        desktop = VirtualDesktop::start();
        if (!desktop || !desktop->startSessionBus() || !desktop->turnAccessibilityOn())
            return false;
        qputenv("DISPLAY", desktop->display());
        platform::Dispatcher::install(&dispatcher);
        platform::SystemLog::install(&log);
        platform::Accessibility::install(&accessibility);
        QStringList pages;
        for (int i = 0; i < kTabs; ++i)
            pages.append(QStringLiteral("Page %1").arg(i + 1));
        const QSet<QString> titles(pages.begin(), pages.end());
        ChromiumBrowser::Options options;
        options.pages = pages;
        browser = ChromiumBrowser::start(*desktop, options);
        if (!browser)
            return false;
        window = platform::x11::WindowElement::window(browser->pid(), browser->window().window);
        // Measured once every page has loaded: Chromium loading 100 pages is busy enough to
        // push a scan past its time limit.
        return desktop->waitUntil(
            [&] {
                const auto strip = BrowserInfoProvider::scanStrip(window);
                shownTabs = strip ? int(strip->tabs.size()) : -1;
                loadedTabs = 0;
                for (const BrowserTab& tab : strip ? strip->tabs : QList<BrowserTab>{})
                    loadedTabs += titles.contains(tab.title) ? 1 : 0;
                return loadedTabs == kTabs;
            },
            kStripWait);
    }

    // The seconds one scan took; absent when it found no strip.
    std::optional<double> scan()
    {
        const auto started = Clock::now();
        const auto strip = BrowserInfoProvider::scanStrip(window);
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        if (!strip || strip->tabs.size() < kListedAtLeast)
            return std::nullopt;
        return seconds;
    }
};

// Every case reads the one Chromium of the run: a process reaches one session bus only (see
// VirtualDesktop::startSessionBus). Ended by main before the application goes.
std::unique_ptr<Scene> runScene;

// The run's scene, started by the first case; null when it did not come up.
Scene* sharedScene(std::string& error)
{
    static bool started = false;
    static std::string startError;
    if (!started) {
        started = true;
        runScene = std::make_unique<Scene>();
        if (!runScene->start()) {
            startError = "chromium did not show its loaded tabs; a scan found " + std::to_string(runScene->shownTabs)
                + ", of which " + std::to_string(runScene->loadedTabs) + " loaded";
            runScene.reset();
        }
    }
    error = startError;
    return runScene.get();
}

void stripScan(benchmark::State& state)
{
    const bool apart = state.range(0) != 0;
    std::string error;
    Scene* shared = sharedScene(error);
    if (!shared) {
        state.SkipWithError(error.c_str());
        return;
    }
    Scene& scene = *shared;
    for (auto _ : state) {
        std::vector<double> times;
        for (int i = 0; i < kScans; ++i) {
            if (apart)
                std::this_thread::sleep_for(kApart);
            const auto seconds = scene.scan();
            if (!seconds) {
                state.SkipWithError("a scan found no strip");
                return;
            }
            times.push_back(*seconds);
        }
        std::this_thread::sleep_for(kApart);
        const auto walkStarted = Clock::now();
        const int elements = walk(scene.window);
        const double walkSeconds = std::chrono::duration<double>(Clock::now() - walkStarted).count();
        const double median = percentile(times, 0.5), p90 = percentile(times, 0.9);
        state.SetIterationTime(median);
        state.counters["median_ms"] = median * 1000;
        state.counters["p90_ms"] = p90 * 1000;
        state.counters["walk_ms"] = walkSeconds * 1000;
        std::printf("strip scan of %d tabs (%d in the tree), scans %s: median %.1f ms, 90th percentile %.1f ms over %d scans; "
                    "a walk of the whole tree (%d elements) took %.1f ms\n",
                    kTabs, scene.shownTabs, apart ? "1.1 s apart" : "right after one another", median * 1000, p90 * 1000, kScans,
                    elements, walkSeconds * 1000);
    }
}
BENCHMARK(stripScan)->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    runScene.reset();
    return 0;
}
