/*
 * Runs dbus-monitor as a child process and turns its printed text into a list of announcements.
 * start connects the monitor's output to a pipe and keeps the reading end, non-blocking. Each call
 * of heard drains that pipe into output_, and parse moves the complete signals from there to
 * heard_, leaving the remainder for the next call.
 */
#include "desktop/support/AnnouncementListener.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

namespace {
const QString kMatch = QStringLiteral("type='signal',interface='org.a11y.atspi.Event.Object',member='Announcement'");
} // namespace

std::unique_ptr<AnnouncementListener> AnnouncementListener::start(const QString& busAddress)
{
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return nullptr;
    // dbus-monitor prints to its standard output, which is the pipe handed over as descriptor 3.
    auto monitor = ChildProcess::start({QStringLiteral("sh"), QStringLiteral("-c"),
                                        QStringLiteral("exec dbus-monitor --address \"$0\" \"$1\" >&3"), busAddress, kMatch},
                                       {}, output[1]);
    // The child has its own copy. With this one left open, the reading end would never see end of
    // file after the monitor exits.
    close(output[1]);
    if (!monitor) {
        close(output[0]);
        return nullptr;
    }
    // heard reads until nothing is left, so on a blocking pipe it would hang there.
    fcntl(output[0], F_SETFL, O_NONBLOCK);
    return std::unique_ptr<AnnouncementListener>(new AnnouncementListener(std::move(monitor), output[0]));
}

AnnouncementListener::~AnnouncementListener()
{
    // The monitor is stopped while the pipe still has a reader, so it does not write into a closed
    // one.
    monitor_.reset();
    close(fd_);
}

const QList<AnnouncementListener::Announcement>& AnnouncementListener::heard()
{
    char buffer[4096];
    for (ssize_t got = read(fd_, buffer, sizeof buffer); got > 0; got = read(fd_, buffer, sizeof buffer))
        output_.append(buffer, got);
    parse();
    return heard_;
}

void AnnouncementListener::parse()
{
    // One signal: its header line, then its arguments: detail, politeness, 0, the text in a
    // variant, and the properties, which end with "]".
    static const QRegularExpression signal(QString::fromLatin1(
        R"re(signal [^\n]*sender=(\S+) [^\n]*path=([^;]+); interface=org\.a11y\.atspi\.Event\.Object; member=Announcement\n)re"
        R"re(\s*string "[^"\n]*"\n\s*int32 (\d+)\n\s*int32 -?\d+\n\s*variant\s+string "((?:[^"\\]|\\.)*)"\n\s*array \[\n\s*\]\n)re"));
    const QString text = QString::fromUtf8(output_);
    qsizetype consumed = 0;
    // One read can bring several signals, so each search resumes where the last match ended. Lines
    // between signals that do not match are passed over.
    for (auto match = signal.match(text); match.hasMatch(); match = signal.match(text, consumed)) {
        heard_.append({match.captured(1), match.captured(2), match.captured(3).toInt(), match.captured(4)});
        consumed = match.capturedEnd();
    }
    output_ = text.mid(consumed).toUtf8();
}
