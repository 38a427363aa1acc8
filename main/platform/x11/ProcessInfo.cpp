#include "platform/x11/ProcessInfo.h"

#include <QFile>

#include <algorithm>
#include <atomic>

#include <unistd.h>

namespace platform::x11::ProcessInfo {

namespace {
// /proc files are generated; an environment larger than this is not read in full.
constexpr qint64 kLargestProcFile = 1024 * 1024;
// A generated file tells no size: it is read in pieces of this many bytes until it ends.
constexpr qint64 kProcPiece = 4096;
// Fields of /proc/PID/stat after the command name: state is field 3, start time field 22.
constexpr int kStartTimeAfterName = 22 - 3;

std::optional<QByteArray> readProc(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    // Reading up to the limit at once would set aside the whole limit for every small file.
    QByteArray contents;
    char piece[kProcPiece];
    while (contents.size() < kLargestProcFile) {
        const qint64 read = file.read(piece, std::min(kProcPiece, kLargestProcFile - contents.size()));
        if (read <= 0)
            break;
        contents.append(piece, read);
    }
    return contents;
}

// The machine's boot, read once: it does not change while we run, and /proc/stat is long on a
// machine with many processors.
std::optional<qint64> machineBootTime()
{
    static std::atomic<qint64> known{0};
    if (const qint64 seconds = known.load(std::memory_order_relaxed))
        return seconds;
    const auto procStat = readProc(QStringLiteral("/proc/stat"));
    const auto boot = procStat ? bootTime(*procStat) : std::nullopt;
    if (boot)
        known.store(*boot, std::memory_order_relaxed);
    return boot;
}

QString procPath(pid_t pid, const char* file)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file));
}
} // namespace

std::optional<QString> environmentValue(const QByteArray& environ, const QByteArray& name)
{
    const QByteArray prefix = name + '=';
    for (const QByteArray& entry : environ.split('\0')) {
        if (entry.startsWith(prefix))
            return QString::fromUtf8(entry.mid(prefix.size()));
    }
    return std::nullopt;
}

std::optional<qint64> startTicks(const QByteArray& stat)
{
    // The command name is in parentheses and may itself hold spaces and parentheses.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    if (fields.size() <= kStartTimeAfterName)
        return std::nullopt;
    bool ok = false;
    const qint64 ticks = fields[kStartTimeAfterName].toLongLong(&ok);
    return ok ? std::optional(ticks) : std::nullopt;
}

std::optional<qint64> bootTime(const QByteArray& procStat)
{
    for (const QByteArray& line : procStat.split('\n')) {
        if (!line.startsWith("btime "))
            continue;
        bool ok = false;
        const qint64 seconds = line.mid(6).trimmed().toLongLong(&ok);
        return ok ? std::optional(seconds) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> environment(pid_t pid, const QByteArray& name)
{
    auto environ = readProc(procPath(pid, "environ"));
    return environ ? environmentValue(*environ, name) : std::nullopt;
}

std::optional<double> launchTime(pid_t pid)
{
    auto stat = readProc(procPath(pid, "stat"));
    if (!stat)
        return std::nullopt;
    auto ticks = startTicks(*stat);
    auto boot = machineBootTime();
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!ticks || !boot || ticksPerSecond <= 0)
        return std::nullopt;
    return double(*boot) + double(*ticks) / double(ticksPerSecond);
}

std::optional<QString> commandName(pid_t pid)
{
    auto comm = readProc(procPath(pid, "comm"));
    if (!comm)
        return std::nullopt;
    return QString::fromUtf8(comm->trimmed());
}

} // namespace platform::x11::ProcessInfo
