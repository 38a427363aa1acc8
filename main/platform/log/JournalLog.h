#pragma once

#include "platform/log/SystemLog.h"

namespace platform {

// The desktop's system log: the systemd journal, with the subsystem and category as
// fields of each entry, or the standard error where no journal runs. Debug lines are written
// only when PAVRELLE_DEBUG is set.
class JournalLog final : public SystemLog {
public:
    JournalLog();
    bool isEnabled(LogLevel level) const override;
    void write(const QString& subsystem, const QString& category, LogLevel level, const QString& message) override;

private:
    bool debugEnabled_;
    bool journalRunning_;
};

} // namespace platform
