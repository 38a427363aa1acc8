/*
 * Runs tasks on one thread from two queues under one lock: tasks ready now, and timed ones sorted
 * by due time. Posting wakes the thread, which moves due tasks to the ready queue and runs them
 * outside the lock.
 */
#include "desktop/support/TestRunLoop.h"

#include <algorithm>

// The thread is the last member declared, so the queues and the lock exist before run() starts
// using them.
TestRunLoop::TestRunLoop(QString label) : label_(std::move(label)), thread_([this] { run(); }) {}

TestRunLoop::~TestRunLoop()
{
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    // The thread empties the ready queue before it leaves, but timed tasks not yet due are
    // dropped. Joining from the loop's own thread would not work.
    thread_.join();
}

void TestRunLoop::async(platform::Task task)
{
    {
        std::lock_guard guard(lock_);
        tasks_.push_back(std::move(task));
    }
    changed_.notify_all();
}

platform::WorkItem TestRunLoop::asyncAfter(platform::Seconds delay, platform::Task task)
{
    platform::WorkItem item;
    const auto due = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(delay));
    {
        std::lock_guard guard(lock_);
        timed_.push_back({due, [item, task = std::move(task)] {
                               if (!item.isCancelled())
                                   task();
                           }});
        // run() looks only at the front, so the soonest must stand there.
        std::sort(timed_.begin(), timed_.end(), [](const Timed& a, const Timed& b) { return a.due < b.due; });
    }
    changed_.notify_all();
    return item;
}

void TestRunLoop::sync(platform::Task task)
{
    // Queueing here and waiting would block the very thread that has to run the task.
    if (isCurrent()) {
        task();
        return;
    }
    std::mutex doneLock;
    std::condition_variable doneChanged;
    bool done = false;
    async([&] {
        task();
        // Notifying under the lock keeps the waiter from returning, and destroying these local
        // objects, before the notification is finished.
        std::lock_guard guard(doneLock);
        done = true;
        doneChanged.notify_all();
    });
    std::unique_lock guard(doneLock);
    doneChanged.wait(guard, [&] { return done; });
}

void TestRunLoop::run()
{
    std::unique_lock guard(lock_);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (!timed_.empty() && timed_.front().due <= now) {
            // A due task joins behind those already queued, one per pass: with A waiting and T1
            // and T2 due, the order is A, T1, T2.
            tasks_.push_back(std::move(timed_.front().task));
            timed_.pop_front();
        }
        if (!tasks_.empty()) {
            platform::Task task = std::move(tasks_.front());
            tasks_.pop_front();
            // Unlocked while the task runs, so that it can post further tasks itself.
            guard.unlock();
            task();
            guard.lock();
            continue;
        }
        if (stopping_)
            return;
        if (timed_.empty())
            changed_.wait(guard);
        else
            changed_.wait_until(guard, timed_.front().due);
    }
}
