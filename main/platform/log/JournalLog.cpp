#include "platform/log/JournalLog.h"

#include <systemd/sd-journal.h>
#include <syslog.h>

#include <QFileInfo>

#include <cstdio>

namespace platform {

namespace {

const char* const debugVariable = "PAVRELLE_DEBUG";
const char* const identifier = "pavrelle";
// Where the journal takes its entries.
const char* const journalSocket = "/run/systemd/journal/socket";

int priority(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return LOG_DEBUG;
    case LogLevel::notice: return LOG_NOTICE;
    case LogLevel::error: return LOG_ERR;
    }
    return LOG_NOTICE;
}

} // namespace

JournalLog::JournalLog()
    : debugEnabled_(qEnvironmentVariableIsSet(debugVariable)), journalRunning_(QFileInfo::exists(journalSocket))
{
}

bool JournalLog::isEnabled(LogLevel level) const { return level != LogLevel::debug || debugEnabled_; }

void JournalLog::write(const QString& subsystem, const QString& category, LogLevel level, const QString& message)
{
    // Without a journal (a session outside systemd, a container) the line would be lost:
    // sending to a missing journal fails silently.
    if (!journalRunning_) {
        std::fprintf(stderr, "%s: %s: %s\n", identifier, category.toUtf8().constData(), message.toUtf8().constData());
        return;
    }
    sd_journal_send("MESSAGE=%s", message.toUtf8().constData(), "PRIORITY=%i", priority(level), "SYSLOG_IDENTIFIER=%s",
                    identifier, "PAVRELLE_SUBSYSTEM=%s", subsystem.toUtf8().constData(), "PAVRELLE_CATEGORY=%s",
                    category.toUtf8().constData(), nullptr);
}

} // namespace platform
