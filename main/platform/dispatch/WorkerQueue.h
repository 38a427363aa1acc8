#pragma once

#include "platform/dispatch/Dispatcher.h"

#include <memory>
#include <mutex>
#include <vector>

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
    // A run-loop thread (width 1) waits on the descriptors it watches and on its work
    // together, so input wakes it directly. Let go of the handle on another thread, the
    // watch waits for a run of `onReadable` under way.
    std::shared_ptr<void> watchDescriptor(int fd, Task onReadable) override;
    // Takes no more work and drops what has not started; a wait for dropped work (sync)
    // ends without it.
    void close();
    // Closes the queue, then waits for the work that has started to finish and for its
    // threads to end.
    void stop();

private:
    struct State;
    struct Source;
    struct Watch;
    static void work(const std::shared_ptr<State>& state);
    // Waits, without the lock, for posted work or input on the watched descriptors, and
    // returns the sources with input; a descriptor that failed is no longer watched.
    static std::vector<std::shared_ptr<Source>> waitForInput(State& state, std::unique_lock<std::mutex>& lock);
    // Runs the sources with input that are still watched.
    static void runReady(State& state, std::unique_lock<std::mutex>& lock, const std::vector<std::shared_ptr<Source>>& ready);
    // Tells a thread waiting on descriptors that there is work or a change; with the lock held,
    // or after `polling` was seen set under it.
    static void wakePoller(const State& state);
    // Waits for the threads to run out of work and end.
    void finishThreads();

    QString label_;
    std::shared_ptr<TimerHeap> timers_;
    std::shared_ptr<State> state_;
};

} // namespace platform
