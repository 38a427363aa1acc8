/*
 * Only an absent identifier falls back to the process number; an empty one is kept.
 */
#include "windows/ApplicationLogName.h"

namespace {
const QString processFormat = QStringLiteral("pid %1");
}

QString applicationLogName(const std::optional<QString>& bundleID, pid_t pid)
{
    return bundleID.value_or(processFormat.arg(pid));
}
