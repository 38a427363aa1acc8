#pragma once

#include "platform/dispatch/Dispatcher.h"

#include <memory>
#include <thread>

namespace platform {

class TimerHeap;

// A dedicated thread with a run loop: it runs posted tasks in order and calls the
// callbacks of watched file descriptors, waiting in poll() in between. An eventfd
// wakes it when work is posted. Work posted before it is released still runs.
class LoopThread final : public RunLoopThread, public std::enable_shared_from_this<LoopThread> {
public:
    LoopThread(QString name, std::shared_ptr<TimerHeap> timers);
    ~LoopThread() override;

    QString label() const override;
    void async(Task task) override;
    WorkItem asyncAfter(Seconds delay, Task task) override;
    void sync(Task task) override;
    bool isCurrent() const override;
    void watch(int fd, Task onReadable) override;
    void unwatch(int fd) override;

private:
    struct State;
    static void run(const std::shared_ptr<State>& state);

    QString name_;
    std::shared_ptr<TimerHeap> timers_;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace platform
