#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

// How log lines name an application: its bundle identifier, else "pid" and its process number.
QString applicationLogName(const std::optional<QString>& bundleID, pid_t pid);
