#pragma once

#include "platform/dispatch/Dispatcher.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/SystemClock.h"

#include <map>
#include <memory>
#include <mutex>

namespace platform {

class TimerHeap;
class WorkerQueue;

// Dispatch on real threads: a worker thread per serial queue and per run-loop
// thread, a small pool per concurrent and global queue, and the Qt event loop for
// the main queue. Needs the application object for the main queue.
class ThreadDispatcher final : public Dispatcher {
public:
    ThreadDispatcher();
    ~ThreadDispatcher() override;

    Queue& main() override;
    std::shared_ptr<Queue> serial(const QString& label, Qos qos) override;
    std::shared_ptr<Queue> concurrent(const QString& label, Qos qos) override;
    Queue& global(Qos qos) override;
    std::shared_ptr<RunLoopThread> thread(const QString& name, Qos qos) override;
    std::unique_ptr<Semaphore> semaphore(int initial) override;
    Clock& clock() override;
    bool isMainThread() const override;

private:
    std::shared_ptr<TimerHeap> timers_;
    MainQueue main_;
    SystemClock clock_;
    std::mutex globalsMutex_;
    std::map<Qos, std::shared_ptr<WorkerQueue>> globals_;
};

} // namespace platform
