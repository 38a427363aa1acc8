#pragma once

#include "platform/dispatch/Dispatcher.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// Delayed work for the worker queues and run-loop threads: one thread, started on
// first use, hands each task to its queue when it falls due (earliest first, posting
// order for equal times). A pending task keeps its queue alive, as posted work does.
class TimerHeap {
public:
    TimerHeap() = default;
    ~TimerHeap();

    WorkItem post(Seconds delay, std::shared_ptr<Queue> target, Task task);
    // Ends the thread and drops every pending task.
    void stop();

private:
    struct Timer {
        std::chrono::steady_clock::time_point due;
        uint64_t sequence;
        std::shared_ptr<Queue> target;
        Task task;
        WorkItem item;
    };
    static bool later(const Timer& a, const Timer& b);
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Timer> heap_;
    uint64_t sequence_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace platform
