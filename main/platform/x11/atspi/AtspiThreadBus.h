#pragma once

#include "platform/x11/atspi/AtspiBus.h"

#include <optional>

namespace platform::x11::atspi {

// Each thread that calls the applications on the accessibility bus keeps a connection of its
// own, which sends the calls and reads their answers on that thread: a library that hands
// every call to a thread of its own pays that hop for each of the hundreds of calls a scan
// sends. It is opened on first use, and opened again when the bus went away.
namespace AtspiThreadBus {

// Where this thread's connection goes; absent when there is no accessibility bus.
std::optional<QString> address();
// The calls, all sent before any answer is read, so that the waits overlap; each answer or
// its error, waited for at most `timeoutMs`, in the order of `requests`.
QList<CallResult> callAll(const QList<Request>& requests, int timeoutMs);

} // namespace AtspiThreadBus

} // namespace platform::x11::atspi
