#pragma once

#include "platform/Shared.h"

#include <QString>

namespace platform {

enum class LogLevel { debug, notice, error };

// The system's log: on the desktop the systemd journal, in tests a capturing sink.
class SystemLog : public Shared<SystemLog> {
public:
    virtual ~SystemLog() = default;
    virtual bool isEnabled(LogLevel level) const = 0;
    // `subsystem` and `category` are filed as fields of the entry.
    virtual void write(const QString& subsystem, const QString& category, LogLevel level, const QString& message) = 0;
};

} // namespace platform
