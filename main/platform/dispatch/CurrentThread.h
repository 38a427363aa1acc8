#pragma once

#include "platform/dispatch/Dispatcher.h"

#include <QByteArray>
#include <QString>

#include <thread>

// What the dispatcher's own threads know about themselves.
namespace platform::CurrentThread {

// The name the system keeps for a thread labelled `label`: its first 15 bytes of
// UTF-8, cut at a character boundary (longer names are refused).
QByteArray systemName(const QString& label);
// Names the calling thread after `label`.
void name(const QString& label);

// Marks the calling thread as working for the queue identified by `owner`.
void setOwner(const void* owner);
bool isOwnedBy(const void* owner);

// Runs the task on `queue` and waits for it; inline when the calling thread already
// works for that queue, where waiting would never end. Returns without the task when
// the queue drops it (it was stopped).
void runAndWait(Queue& queue, const void* owner, const Task& task);

// Waits for a worker thread to end; when the calling thread is that worker (its
// owner was released by its own work), lets it run out instead.
void finish(std::thread& thread);

} // namespace platform::CurrentThread
