/*
 * Appends each written line to a list under a mutex, so several threads may log while a test
 * reads. Readers get copies, which later writes do not change.
 */
#include "platform/sim/CapturingLog.h"

#include <QStringList>

namespace platform::sim {

bool CapturingLog::isEnabled(LogLevel level) const
{
    std::lock_guard lock(mutex_);
    return level != LogLevel::debug || debugEnabled_;
}

void CapturingLog::write(const QString& subsystem, const QString& category, LogLevel level, const QString& message)
{
    std::lock_guard lock(mutex_);
    // Does not consult isEnabled(): a debug line written while debug is off is still kept.
    lines_.append({subsystem, category, level, message});
}

QList<CapturingLog::Line> CapturingLog::lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

QStringList CapturingLog::messages(const QString& category) const
{
    std::lock_guard lock(mutex_);
    QStringList result;
    for (const Line& line : lines_)
        if (line.category == category)
            result << line.message;
    return result;
}

void CapturingLog::setDebugEnabled(bool enabled)
{
    std::lock_guard lock(mutex_);
    debugEnabled_ = enabled;
}

void CapturingLog::clear()
{
    std::lock_guard lock(mutex_);
    // The debug switch keeps its setting.
    lines_.clear();
}

} // namespace platform::sim
