#pragma once

#include "platform/dispatch/Dispatcher.h"

class QEvent;
class QObject;

// Work run on the thread a QObject lives on, through that thread's event queue. Qt's queued
// and blocking calls would do it too, but Qt counts the references to the calls it queues in
// code ThreadSanitizer cannot see, so every such hand-over would be reported as a race. A task
// here travels as an event of our own, built whole before it is posted, run and freed on the
// receiving thread, with the hand-over marked; a wait for it ends on a promise of our own.
namespace platform::ThreadTask {

// Runs `task` later on `receiver`'s thread. The receiver's event() hands the event to run().
void post(QObject* receiver, Task task);
// Runs `task` on `receiver`'s thread and returns once it has run, or once it was dropped with
// the receiver or its thread.
void postAndWait(QObject* receiver, Task task);
// Runs the event when it is a task posted here: false for any other event.
bool run(QEvent* event);

} // namespace platform::ThreadTask
