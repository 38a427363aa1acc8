#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace platform::x11 {

// What /proc tells about another process.
namespace ProcessInfo {

// One variable of the environment the process started with; absent when unreadable.
std::optional<QString> environment(pid_t pid, const QByteArray& name);
// The process's start in seconds since 1970.
std::optional<double> launchTime(pid_t pid);
// The short command name (the kernel's "comm").
std::optional<QString> commandName(pid_t pid);

// Parsers of the /proc texts, apart so they can be fed made-up contents.
std::optional<QString> environmentValue(const QByteArray& environ, const QByteArray& name);
// Field 22 of /proc/PID/stat, in clock ticks since boot.
std::optional<qint64> startTicks(const QByteArray& stat);
// The "btime" line of /proc/stat, in seconds since 1970.
std::optional<qint64> bootTime(const QByteArray& procStat);

} // namespace ProcessInfo

} // namespace platform::x11
