/*
 * Turns termination signals into readable events: block keeps them pending, and whenReceived reads
 * them from a signalfd in the event loop, so quit runs as ordinary code. block must come first,
 * since a signal that is not blocked takes its normal disposition.
 */
#include "shell/TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace TerminationSignals {

namespace {

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, signal);
    return set;
}

} // namespace

void block()
{
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void whenReceived(QObject* owner, std::function<void()> quit)
{
    const sigset_t set = terminationSet();
    const int descriptor = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (descriptor < 0)
        return;
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [descriptor, quit] {
        signalfd_siginfo info{};
        // Signals pending together, such as SIGINT and SIGTERM, are drained here and lead to one
        // quit call.
        while (read(descriptor, &info, sizeof info) == sizeof info) {
        }
        quit();
    });
    QObject::connect(notifier, &QObject::destroyed, [descriptor] { close(descriptor); });
}

} // namespace TerminationSignals
