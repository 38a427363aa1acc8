// The time from starting the program on a private X server (Xvfb + openbox) with 100
// windows open to the first Super+Tab press that opens its panel. Presses come a few
// milliseconds apart from the start, as a person in a hurry would make them; one the
// program does not take yet reaches the window in front. Reported as the median and the
// 90th percentile over several starts; the start includes writing the program's settings
// file, as a test's start of the program does.

#include "desktop/support/KeyReceiver.h"
#include "desktop/support/RunningProgram.h"
#include "desktopdriver/FloatingWindows.h"
#include "desktopdriver/VirtualKeys.h"
#include "desktopdriver/XEvents.h"
#include "desktopdriver/XTestKeys.h"
#include "BenchmarkRun.h"
#include "Percentile.h"
#include "WindowedDesktop.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using platform::x11::Connection;
using Clock = std::chrono::steady_clock;

namespace {

using namespace VirtualKeys;

constexpr int kStarts = 10;
constexpr auto kPressEvery = std::chrono::milliseconds(5);
constexpr auto kStartWait = std::chrono::seconds(10);

// Presses Super+Tab every few milliseconds until a panel of `program` maps; when it did.
std::optional<Clock::time_point> pressUntilPanel(Connection& x, const RunningProgram& program, Clock::time_point started)
{
    FloatingWindows panels(x, program.pid());
    std::optional<Clock::time_point> shown;
    while (!shown && Clock::now() - started < kStartWait) {
        XTestKeys::press(x, VirtualKeys::x(kCommand));
        XTestKeys::press(x, VirtualKeys::x(kTab));
        XEvents::waitFor(x, Clock::now() + kPressEvery, [&](const xcb_generic_event_t& event) {
            if (panels.isShownBy(event))
                shown = Clock::now();
            return shown.has_value();
        });
        XTestKeys::release(x, VirtualKeys::x(kTab));
        if (!shown)
            XTestKeys::release(x, VirtualKeys::x(kCommand));
    }
    XTestKeys::press(x, VirtualKeys::x(kEscape));
    XTestKeys::release(x, VirtualKeys::x(kEscape));
    XTestKeys::release(x, VirtualKeys::x(kCommand));
    x.sync();
    return shown;
}

void startToFirstPanel(benchmark::State& state)
{
    const int windows = int(state.range(0));
    auto scene = WindowedDesktop::start(windows);
    auto front = scene ? KeyReceiver::create(*scene->desktop) : nullptr;
    auto x = scene ? Connection::open(scene->desktop->display()) : nullptr;
    if (!scene || !front || !x) {
        state.SkipWithError("the desktop or its windows did not come up");
        return;
    }
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x->xcb(), x->root(), XCB_CW_EVENT_MASK, &mask);
    x->sync();
    for (auto _ : state) {
        std::vector<double> times;
        for (int run = 0; run < kStarts; ++run) {
            const auto started = Clock::now();
            auto program = RunningProgram::start(*scene->desktop);
            const auto shown = program ? pressUntilPanel(*x, *program, started) : std::nullopt;
            if (!shown)
                break;
            times.push_back(std::chrono::duration<double>(*shown - started).count());
            program.reset();
            while (x->pollEvent()) {
            }
        }
        if (times.size() != size_t(kStarts)) {
            state.SkipWithError("a start did not open the panel");
            return;
        }
        const double median = Percentile::of(times, 0.5), p90 = Percentile::of(times, 0.9);
        state.SetIterationTime(median);
        state.counters["median_ms"] = median * 1000;
        state.counters["p90_ms"] = p90 * 1000;
        std::printf("start to the first press that opens the panel, %d windows: median %.0f ms, "
                    "90th percentile %.0f ms over %d starts\n",
                    windows, median * 1000, p90 * 1000, kStarts);
    }
}
BENCHMARK(startToFirstPanel)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return BenchmarkRun::run(argc, argv);
}
