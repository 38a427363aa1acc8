#pragma once

#include "platform/Shared.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace platform {

using Seconds = double;
using Task = std::function<void()>;

enum class Qos { userInteractive, userInitiated, defaultQos, utility, background };

// Delayed work that can be called off: cancel() before it starts means it never runs.
class WorkItem {
public:
    WorkItem() : cancelled_(std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() const { cancelled_->store(true); }
    bool isCancelled() const { return cancelled_->load(); }
    // The task, made to do nothing once this item is cancelled.
    Task unlessCancelled(Task task) const
    {
        return [cancelled = cancelled_, task = std::move(task)] {
            if (!cancelled->load())
                task();
        };
    }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

class Queue {
public:
    virtual ~Queue() = default;
    virtual QString label() const = 0;
    virtual void async(Task task) = 0;
    virtual WorkItem asyncAfter(Seconds delay, Task task) = 0;
    // Runs the task on the queue and waits for it; only where a caller must see the result.
    virtual void sync(Task task) = 0;
};

// A thread with its own run loop: tasks posted to it run there, and observers
// scheduled on it deliver their notifications there.
class RunLoopThread : public Queue {
public:
    virtual bool isCurrent() const = 0;
    // Runs `onReadable` on this thread each time `fd` has input waiting (it must read it),
    // until the returned handle is let go of; null when this run loop cannot wait on a
    // descriptor itself.
    virtual std::shared_ptr<void> watchDescriptor(int /*fd*/, Task /*onReadable*/) { return nullptr; }
};

class Semaphore {
public:
    virtual ~Semaphore() = default;
    virtual void signal() = 0;
    // False when the timeout passed first.
    virtual bool wait(Seconds timeout) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds on a clock that never jumps; only differences mean anything.
    virtual Seconds monotonic() const = 0;
    // Seconds since 1 January 1970 (UTC).
    virtual Seconds wall() const = 0;
};

class Dispatcher : public Shared<Dispatcher> {
public:
    virtual ~Dispatcher() = default;
    virtual Queue& main() = 0;
    virtual std::shared_ptr<Queue> serial(const QString& label, Qos qos) = 0;
    virtual std::shared_ptr<Queue> concurrent(const QString& label, Qos qos) = 0;
    virtual Queue& global(Qos qos) = 0;
    virtual std::shared_ptr<RunLoopThread> thread(const QString& name, Qos qos) = 0;
    virtual std::unique_ptr<Semaphore> semaphore(int initial) = 0;
    virtual Clock& clock() = 0;
    virtual bool isMainThread() const = 0;
};

} // namespace platform
