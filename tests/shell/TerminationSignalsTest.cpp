/*
 * Raises SIGTERM and SIGHUP in the test's own process and expects each to end an event loop
 * through the registered handler. The signals are blocked before the handler is registered and
 * before either is raised.
 */
#include "shell/TerminationSignals.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

TEST(TerminationSignals, ASignalAsksForAnOrderlyQuitInsteadOfKillingTheProcess)
{
    constexpr int quitCode = 3;
    constexpr int deadlineCode = 7;
    constexpr int deadlineMilliseconds = 5000;
    TerminationSignals::block();
    QObject owner;
    QEventLoop loop;
    TerminationSignals::whenReceived(&owner, [&loop] { loop.exit(quitCode); });

    // A signal that is not delivered ends the loop with 7 instead of 3 after five seconds, so the
    // test fails rather than hangs.
    for (int signal : {SIGTERM, SIGHUP}) {
        raise(signal);
        QTimer::singleShot(deadlineMilliseconds, &loop, [&loop] { loop.exit(deadlineCode); });
        EXPECT_EQ(loop.exec(), quitCode) << "signal " << signal;
    }
}
