/*
 * Keeps delayed tasks in a heap and passes each to its target queue when it falls due. post() adds
 * an entry under the lock and wakes run(), which sleeps until the earliest one is due and hands it
 * on with async(). stop() empties the heap and ends the thread, after which post() takes nothing
 * more.
 */
#include "platform/dispatch/TimerHeap.h"

#include "platform/dispatch/CurrentThread.h"
#include "platform/dispatch/Deadline.h"

#include <algorithm>

namespace platform {

namespace {
const QString timerThreadLabel = QStringLiteral("Pavrelle.timers");
}

TimerHeap::~TimerHeap() { stop(); }

// The standard heap functions keep the greatest element in front, so the order is reversed to put
// the earliest there; at equal times sequence 4 leaves before 5.
bool TimerHeap::later(const Timer& a, const Timer& b)
{
    return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
}

WorkItem TimerHeap::post(Seconds delay, std::shared_ptr<Queue> target, Task task)
{
    WorkItem item;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return item;
        heap_.push_back(Timer{deadlineAfter(delay), sequence_++, std::move(target), item.unlessCancelled(std::move(task)), item});
        std::push_heap(heap_.begin(), heap_.end(), later);
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    changed_.notify_one();
    return item;
}

void TimerHeap::stop()
{
    std::vector<Timer> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(heap_);
    }
    changed_.notify_one();
    CurrentThread::finish(thread_);
}

void TimerHeap::run()
{
    CurrentThread::name(timerThreadLabel);
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (heap_.empty()) {
            changed_.wait(lock);
            continue;
        }
        // A copy: the heap may grow and move while the lock is released.
        const auto due = heap_.front().due;
        if (due > std::chrono::steady_clock::now()) {
            // An entry posted meanwhile may be due sooner, so the front is read again after each
            // wake.
            changed_.wait_until(lock, due);
            continue;
        }
        std::pop_heap(heap_.begin(), heap_.end(), later);
        Timer timer = std::move(heap_.back());
        heap_.pop_back();
        lock.unlock();
        if (!timer.item.isCancelled())
            timer.target->async(std::move(timer.task));
        // Emptied before the lock is retaken: this may drop the last hold on the target queue,
        // whose destructor can wait for its threads.
        timer = {};
        lock.lock();
    }
}

} // namespace platform
