#pragma once

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sched.h>
#include <thread>

// Runs the benchmarks named on the command line. The report names the processor and the
// cores this run may use, so that figures from different machines are not mixed up.
namespace BenchmarkRun {

// The processor's model as the kernel reports it; empty where it does not.
inline QString processorModel()
{
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (!cpuinfo.open(QIODevice::ReadOnly))
        return {};
    // The kernel's files report no size, so they are read whole rather than up to their end.
    for (const QByteArray& line : cpuinfo.readAll().split('\n')) {
        if (line.startsWith("model name"))
            return QString::fromUtf8(line).section(u':', 1).trimmed();
    }
    return {};
}

// The cores the scheduler lets this process run on, which `taskset` narrows.
inline int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return int(std::thread::hardware_concurrency());
    return CPU_COUNT(&set);
}

inline int run(int argc, char** argv)
{
    benchmark::AddCustomContext("processor", processorModel().toStdString());
    benchmark::AddCustomContext("usable cores", std::to_string(usableCores()));
    benchmark::AddCustomContext("machine cores", std::to_string(std::thread::hardware_concurrency()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchmarkRun
