#include "platform/dispatch/WorkerQueue.h"

#include "platform/dispatch/CurrentThread.h"
#include "platform/dispatch/TimerHeap.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

struct WorkerQueue::State {
    QString label;
    int width;
    std::mutex mutex;
    std::condition_variable available;
    std::deque<Task> tasks;
    std::vector<std::thread> threads;
    int idle = 0;
    bool released = false;
    bool closed = false;
};

WorkerQueue::WorkerQueue(QString label, int width, std::shared_ptr<TimerHeap> timers)
    : label_(label), timers_(std::move(timers)), state_(std::make_shared<State>())
{
    state_->label = std::move(label);
    state_->width = std::max(1, width);
}

WorkerQueue::~WorkerQueue()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
    }
    state_->available.notify_all();
    finishThreads();
}

void WorkerQueue::close()
{
    std::deque<Task> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        state_->released = true;
        dropped.swap(state_->tasks);
    }
    state_->available.notify_all();
    // Let go of outside the lock: a dropped task may hold what another thread waits on.
    dropped.clear();
}

void WorkerQueue::stop()
{
    close();
    finishThreads();
}

void WorkerQueue::finishThreads()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(state_->mutex);
        threads.swap(state_->threads);
    }
    for (std::thread& thread : threads)
        CurrentThread::finish(thread);
}

QString WorkerQueue::label() const { return label_; }

void WorkerQueue::async(Task task)
{
    {
        std::lock_guard lock(state_->mutex);
        // Refused work is let go of once the lock is released.
        if (state_->closed)
            return;
        state_->tasks.push_back(std::move(task));
        // More work waiting than idle threads to take it: add a thread while the width allows.
        if (std::ssize(state_->tasks) > state_->idle && std::ssize(state_->threads) < state_->width) {
            state_->threads.emplace_back([state = state_] { work(state); });
            return;
        }
    }
    state_->available.notify_one();
}

WorkItem WorkerQueue::asyncAfter(Seconds delay, Task task) { return timers_->post(delay, shared_from_this(), std::move(task)); }

void WorkerQueue::sync(Task task) { CurrentThread::runAndWait(*this, state_.get(), task); }

bool WorkerQueue::isCurrent() const { return CurrentThread::isOwnedBy(state_.get()); }

void WorkerQueue::work(const std::shared_ptr<State>& state)
{
    CurrentThread::name(state->label);
    CurrentThread::setOwner(state.get());
    std::unique_lock lock(state->mutex);
    while (true) {
        if (state->tasks.empty()) {
            if (state->released)
                return;
            ++state->idle;
            state->available.wait(lock);
            --state->idle;
            continue;
        }
        Task task = std::move(state->tasks.front());
        state->tasks.pop_front();
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
    }
}

} // namespace platform
