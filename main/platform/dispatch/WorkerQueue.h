#pragma once

#include "platform/dispatch/Dispatcher.h"

#include <memory>

namespace platform {

class TimerHeap;

// A queue served by up to `width` worker threads, started as work arrives and kept
// while the queue lives: width 1 makes a serial queue or a run-loop thread, more a
// concurrent queue. Work posted before the queue is released still runs, unless the
// queue was closed.
class WorkerQueue final : public RunLoopThread, public std::enable_shared_from_this<WorkerQueue> {
public:
    WorkerQueue(QString label, int width, std::shared_ptr<TimerHeap> timers);
    ~WorkerQueue() override;

    QString label() const override;
    void async(Task task) override;
    WorkItem asyncAfter(Seconds delay, Task task) override;
    void sync(Task task) override;
    // The calling thread is one of this queue's workers.
    bool isCurrent() const override;
    // Takes no more work and drops what has not started; a wait for dropped work (sync)
    // ends without it.
    void close();
    // Closes the queue, then waits for the work that has started to finish and for its
    // threads to end.
    void stop();

private:
    struct State;
    static void work(const std::shared_ptr<State>& state);
    // Waits for the threads to run out of work and end.
    void finishThreads();

    QString label_;
    std::shared_ptr<TimerHeap> timers_;
    std::shared_ptr<State> state_;
};

} // namespace platform
