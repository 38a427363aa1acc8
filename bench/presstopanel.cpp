// The time from a Super+Tab press, typed through XTest, to the switcher panel being mapped
// on a private X server (Xvfb + openbox), and to its first pixels drawn (the first damage
// in its area, through the DAMAGE extension), with 10 and with 100 windows open, each of its
// own application, and with 100 windows and a Chromium of 100 tabs whose tree the program
// scans at each session start. Reported as the median and the 90th percentile over the
// presses, with the presses at a person's pace and right after one another, next to the time
// the server alone takes to map a window of the panel's size there.

#include "desktop/support/ChromiumBrowser.h"
#include "desktop/support/KeyReceiver.h"
#include "desktopdriver/VirtualKeys.h"
#include "desktop/support/RunningProgram.h"

#include "desktopdriver/FloatingWindows.h"
#include "desktopdriver/ScreenChanges.h"
#include "desktopdriver/XEvents.h"
#include "desktopdriver/XTestKeys.h"
#include "BenchmarkRun.h"
#include "Percentile.h"
#include "WindowedDesktop.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

using platform::x11::Connection;
using Clock = std::chrono::steady_clock;

namespace {

using namespace VirtualKeys;

constexpr int kPresses = 40;
// A person opens the switcher again a few tenths of a second after the last switch at the
// quickest. Presses right after the last session also meet what is still done for it.
constexpr auto kPersonsPace = std::chrono::milliseconds(300);
constexpr auto kPanelWait = std::chrono::seconds(5);
constexpr int kChromiumTabs = 100;

// The desktop, its windows and the program, set up once per window count.
struct Scene {
    std::unique_ptr<WindowedDesktop> windowed;
    VirtualDesktop* desktop = nullptr;
    std::unique_ptr<ChromiumBrowser> browser;
    std::unique_ptr<KeyReceiver> front;
    std::unique_ptr<RunningProgram> program;
    std::unique_ptr<Connection> x; // the measuring connection
    std::unique_ptr<ScreenChanges> drawing;
    QRect panelArea; // where the panels showed last

    // With `chromium`, Chromium shows a window of its tabs over the accessibility bus too.
    static std::unique_ptr<Scene> make(int windows, bool chromium)
    {
        auto scene = std::make_unique<Scene>();
        scene->windowed = WindowedDesktop::start(windows);
        if (!scene->windowed)
            return nullptr;
        scene->desktop = scene->windowed->desktop.get();
        if (chromium && !scene->startChromium())
            return nullptr;
        scene->front = KeyReceiver::create(*scene->desktop);
        scene->program = RunningProgram::start(*scene->desktop);
        if (!scene->front || !scene->program || !scene->program->openSwitcher(*scene->desktop, *scene->front))
            return nullptr;
        scene->x = Connection::open(scene->desktop->display());
        if (!scene->x)
            return nullptr;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(scene->x->xcb(), scene->x->root(), XCB_CW_EVENT_MASK, &mask);
        scene->drawing = ScreenChanges::watch(*scene->x);
        if (!scene->drawing)
            return nullptr;
        for (const FloatingWindows::Shown& panel : FloatingWindows(*scene->x, scene->program->pid()).shown())
            scene->panelArea |= panel.frame;
        scene->x->sync();
        scene->closeSession();
        return scene;
    }

    bool startChromium()
    {
        if (!desktop->startSessionBus() || !desktop->turnAccessibilityOn())
            return false;
        ChromiumBrowser::Options options;
        for (int i = 0; i < kChromiumTabs; ++i)
            options.pages.append(QStringLiteral("Page %1").arg(i + 1));
        browser = ChromiumBrowser::start(*desktop, options);
        return browser != nullptr;
    }

    // Reads events until `seen` accepts one, returning when it came; absent at the deadline.
    std::optional<Clock::time_point> waitFor(const std::function<bool(const xcb_generic_event_t&)>& seen)
    {
        std::optional<Clock::time_point> arrived;
        XEvents::waitFor(*x, Clock::now() + kPanelWait, [&](const xcb_generic_event_t& event) {
            if (seen(event))
                arrived = Clock::now();
            return arrived.has_value();
        });
        return arrived;
    }

    struct Press {
        double mapped = 0; // seconds from the press
        double drawn = 0;  // seconds from the press to the first drawing in the panels' area after the map
        QRect frame;
    };
    // One press of Tab with Super held: when the panel was mapped and drawn, and where it is.
    std::optional<Press> pressToPanel()
    {
        FloatingWindows panels(*x, program->pid());
        XTestKeys::press(*x, VirtualKeys::x(kCommand));
        const auto pressed = Clock::now();
        XTestKeys::press(*x, VirtualKeys::x(kTab));
        xcb_window_t panel = XCB_WINDOW_NONE;
        std::optional<Clock::time_point> mapped;
        const auto drawn = waitFor([&](const xcb_generic_event_t& e) {
            if (!mapped) {
                if (!panels.isShownBy(e))
                    return false;
                mapped = Clock::now();
                panel = reinterpret_cast<const xcb_map_notify_event_t&>(e).window;
                return false;
            }
            const std::optional<QRect> change = drawing->changeIn(e);
            return change && change->intersects(panelArea);
        });
        const QList<FloatingWindows::Shown> shown = panels.shown();
        XTestKeys::release(*x, VirtualKeys::x(kTab));
        closeSession();
        const auto frame = std::find_if(shown.begin(), shown.end(), [&](const auto& w) { return w.id == panel; });
        if (!mapped || !drawn || frame == shown.end())
            return std::nullopt;
        panelArea = QRect();
        for (const FloatingWindows::Shown& window : shown)
            panelArea |= window.frame;
        const auto since = [&](Clock::time_point t) { return std::chrono::duration<double>(t - pressed).count(); };
        return Press{since(*mapped), since(*drawn), frame->frame};
    }

    // The seconds the server takes to map a plain window bypassing the window manager at `frame`.
    double serverMapTime(const QRect& frame)
    {
        xcb_connection_t* c = x->xcb();
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t overrideRedirect = 1;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x->root(), int16_t(frame.x()), int16_t(frame.y()),
                          uint16_t(frame.width()), uint16_t(frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        x->sync();
        const auto started = Clock::now();
        xcb_map_window(c, window);
        x->sync();
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        xcb_destroy_window(c, window);
        x->sync();
        return seconds;
    }

    // Escape with Super still held; Super goes up once the panel is gone, as a person lets go.
    void closeSession()
    {
        XTestKeys::press(*x, VirtualKeys::x(kEscape));
        XTestKeys::release(*x, VirtualKeys::x(kEscape));
        desktop->waitUntil([&] { return !program->panelShown(*desktop); });
        XTestKeys::release(*x, VirtualKeys::x(kCommand));
        while (x->pollEvent()) {
        }
    }

    // Lets `pause` pass; what the measuring connection heard meanwhile is dropped.
    void wait(std::chrono::milliseconds pause)
    {
        std::this_thread::sleep_for(pause);
        while (x->pollEvent()) {
        }
    }
};

// The scene of the cases with Chromium, made by the first of them and kept for the others: a
// process reaches one session bus only (see VirtualDesktop::startSessionBus). Ended by main
// before the application goes.
std::unique_ptr<Scene> chromiumScene;

// A scene of its own for each case without Chromium; the kept one for those with it.
Scene* sceneFor(int windows, bool chromium, std::unique_ptr<Scene>& own)
{
    static bool chromiumTried = false;
    if (!chromium) {
        own = Scene::make(windows, false);
        return own.get();
    }
    if (!chromiumTried) {
        chromiumTried = true;
        chromiumScene = Scene::make(windows, true);
    }
    return chromiumScene.get();
}

void pressToPanel(benchmark::State& state)
{
    const int windows = int(state.range(0));
    const std::chrono::milliseconds pause(state.range(1));
    const bool chromium = state.range(2) != 0;
    std::unique_ptr<Scene> own;
    Scene* scene = sceneFor(windows, chromium, own);
    if (!scene) {
        state.SkipWithError("the desktop, its windows or the program did not come up");
        return;
    }
    for (auto _ : state) {
        std::vector<double> times, drawnTimes, serverTimes;
        for (int i = 0; i < kPresses; ++i) {
            scene->wait(pause);
            const auto press = scene->pressToPanel();
            if (!press)
                break;
            times.push_back(press->mapped);
            drawnTimes.push_back(press->drawn);
            scene->wait(pause);
            serverTimes.push_back(scene->serverMapTime(press->frame));
        }
        if (times.size() != size_t(kPresses)) {
            state.SkipWithError("a press did not show the panel");
            return;
        }
        const double median = Percentile::of(times, 0.5), p90 = Percentile::of(times, 0.9);
        const double drawnMedian = Percentile::of(drawnTimes, 0.5), drawnP90 = Percentile::of(drawnTimes, 0.9);
        const double serverMedian = Percentile::of(serverTimes, 0.5);
        state.SetIterationTime(median);
        state.counters["median_ms"] = median * 1000;
        state.counters["p90_ms"] = p90 * 1000;
        state.counters["drawn_median_ms"] = drawnMedian * 1000;
        state.counters["drawn_p90_ms"] = drawnP90 * 1000;
        state.counters["server_map_ms"] = serverMedian * 1000;
        const QByteArray pace = pause.count() ? QByteArray::number(qint64(pause.count())) + " ms after the last session"
                                              : QByteArray("right after the last session");
        const QByteArray alongside =
            chromium ? " and Chromium with " + QByteArray::number(kChromiumTabs) + " tabs" : QByteArray();
        std::printf("press to panel, %d windows%s, presses %s: mapped median %.2f ms, 90th percentile %.2f ms; "
                    "first drawn median %.2f ms, 90th percentile %.2f ms; over %d presses; "
                    "the server alone maps a window of the panel's size in %.2f ms (median)\n",
                    windows, alongside.constData(), pace.constData(), median * 1000, p90 * 1000, drawnMedian * 1000, drawnP90 * 1000,
                    kPresses, serverMedian * 1000);
    }
}
BENCHMARK(pressToPanel)
    ->Args({10, kPersonsPace.count(), 0})
    ->Args({100, kPersonsPace.count(), 0})
    ->Args({10, 0, 0})
    ->Args({100, 0, 0})
    ->Args({100, kPersonsPace.count(), 1})
    ->Args({100, 0, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int status = BenchmarkRun::run(argc, argv);
    chromiumScene.reset();
    return status;
}
