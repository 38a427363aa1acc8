// What the program costs while nothing happens, on a private X server (Xvfb + openbox)
// with no window and with 100 windows open: its processor time and its wake-ups (the
// context switches of all its threads) over a quiet stretch after it has started and shown
// its panel once, each per minute, and its resident memory.

#include "desktop/support/KeyReceiver.h"
#include "desktop/support/RunningProgram.h"
#include "desktopdriver/VirtualKeys.h"
#include "BenchmarkRun.h"
#include "WindowedDesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

using namespace VirtualKeys;

// The program settles (its first checks and scans end) before the quiet stretch is measured.
constexpr auto kSettle = std::chrono::seconds(5);
constexpr auto kQuiet = std::chrono::seconds(30);
constexpr double kSecondsPerMinute = 60;

struct Usage {
    double cpuSeconds = 0;
    QHash<QString, qint64> contextSwitches; // by thread
    double residentMB = 0;
};

// A "key: value" line's number from one of the kernel's status files; 0 when absent.
qint64 statusNumber(const QString& path, const QByteArray& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The kernel's files report no size, so they are read whole rather than up to their end.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

Usage usageOf(pid_t pid)
{
    Usage usage;
    const QString process = QStringLiteral("/proc/%1").arg(pid);
    QFile stat(process + QStringLiteral("/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        // The fields after the command name, which is in parentheses and may hold spaces.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        const double ticks = double(sysconf(_SC_CLK_TCK));
        // utime and stime are the 14th and 15th fields of the whole line.
        usage.cpuSeconds = (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
    }
    for (const QString& task : QDir(process + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString status = process + QStringLiteral("/task/") + task + QStringLiteral("/status");
        usage.contextSwitches.insert(task, statusNumber(status, "voluntary_ctxt_switches") +
                                               statusNumber(status, "nonvoluntary_ctxt_switches"));
    }
    usage.residentMB = double(statusNumber(process + QStringLiteral("/status"), "VmRSS")) / 1024;
    return usage;
}

void idleCost(benchmark::State& state)
{
    const int windows = int(state.range(0));
    auto scene = WindowedDesktop::start(windows);
    auto front = scene ? KeyReceiver::create(*scene->desktop) : nullptr;
    auto program = front ? RunningProgram::start(*scene->desktop) : nullptr;
    if (!program || !program->openSwitcher(*scene->desktop, *front)) {
        state.SkipWithError("the desktop, its windows or the program did not come up");
        return;
    }
    scene->desktop->press(VirtualKeys::x(kEscape));
    scene->desktop->release(VirtualKeys::x(kEscape));
    scene->desktop->release(VirtualKeys::x(kCommand));
    for (auto _ : state) {
        std::this_thread::sleep_for(kSettle);
        const Usage before = usageOf(program->pid());
        std::this_thread::sleep_for(kQuiet);
        const Usage after = usageOf(program->pid());
        const double minutes = std::chrono::duration<double>(kQuiet).count() / kSecondsPerMinute;
        const double cpu = (after.cpuSeconds - before.cpuSeconds) / minutes;
        // A thread that ended or began meanwhile counts what it did while both looks saw it.
        qint64 switches = 0;
        for (auto thread = after.contextSwitches.cbegin(); thread != after.contextSwitches.cend(); ++thread)
            switches += *thread - before.contextSwitches.value(thread.key(), *thread);
        const double wakeUps = double(switches) / minutes;
        state.counters["cpu_s_per_min"] = cpu;
        state.counters["wakeups_per_min"] = wakeUps;
        state.counters["rss_mb"] = after.residentMB;
        std::printf("idle, %d windows: %.3f s of processor time and %.0f wake-ups per minute over %.0f s; "
                    "resident memory %.1f MB\n",
                    windows, cpu, wakeUps, std::chrono::duration<double>(kQuiet).count(), after.residentMB);
    }
}
BENCHMARK(idleCost)->Arg(0)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return BenchmarkRun::run(argc, argv);
}
