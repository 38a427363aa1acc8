#pragma once

#include "platform/log/SystemLog.h"

#include <QList>

#include <mutex>

namespace platform::sim {

// Keeps every line written to the system log, so tests can read them back.
class CapturingLog final : public SystemLog {
public:
    struct Line {
        QString subsystem;
        QString category;
        LogLevel level;
        QString message;
    };

    bool isEnabled(LogLevel level) const override;
    void write(const QString& subsystem, const QString& category, LogLevel level, const QString& message) override;

    QList<Line> lines() const;
    // Messages of one category, at any level, oldest first.
    QStringList messages(const QString& category) const;
    void setDebugEnabled(bool enabled);
    void clear();

private:
    mutable std::mutex mutex_;
    QList<Line> lines_;
    bool debugEnabled_ = true;
};

} // namespace platform::sim
