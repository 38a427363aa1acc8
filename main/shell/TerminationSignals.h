#pragma once

#include <QObject>

#include <functional>

// Turns the signals that end a desktop session's programs (SIGTERM, SIGINT, SIGHUP)
// into an orderly quit of the application, so its termination work still runs.
namespace TerminationSignals {

// Blocks the signals in this thread and every thread started after it; call first
// thing in main.
void block();
// Calls `quit` on the main thread each time one of them arrives, for as long as
// `owner` lives; needs the application object.
void whenReceived(QObject* owner, std::function<void()> quit);

} // namespace TerminationSignals
