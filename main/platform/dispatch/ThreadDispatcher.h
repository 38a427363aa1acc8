#pragma once

#include "platform/dispatch/Dispatcher.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/SystemClock.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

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

    // Ends the work on every queue and thread it made: delayed work and work not yet
    // started is dropped, new work is refused (also by queues made afterwards), and the call
    // returns once the work that had started has finished and every thread has ended. For
    // the program's end, before the services that work uses go.
    void stop();

private:
    // Keeps a weak hold on every queue made, for stop(); closed at once after it.
    std::shared_ptr<WorkerQueue> made(std::shared_ptr<WorkerQueue> queue);

    std::shared_ptr<TimerHeap> timers_;
    MainQueue main_;
    SystemClock clock_;
    std::mutex globalsMutex_;
    std::map<Qos, std::shared_ptr<WorkerQueue>> globals_;
    std::mutex madeMutex_;
    std::vector<std::weak_ptr<WorkerQueue>> made_;
    bool stopped_ = false;
};

} // namespace platform
