#include "platform/x11/ProcessInfo.h"

#include <QFile>

#include <unistd.h>

namespace platform::x11::ProcessInfo {

namespace {
// /proc files are generated; an environment larger than this is not read in full.
constexpr qint64 kLargestProcFile = 1024 * 1024;
// Fields of /proc/PID/stat after the command name: state is field 3, start time field 22.
constexpr int kStartTimeAfterName = 22 - 3;

std::optional<QByteArray> readProc(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(kLargestProcFile);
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
    auto procStat = readProc(QStringLiteral("/proc/stat"));
    if (!stat || !procStat)
        return std::nullopt;
    auto ticks = startTicks(*stat);
    auto boot = bootTime(*procStat);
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
