/*
 * Runs posted tasks on worker threads that share one State under its mutex. async() appends a task
 * and starts a thread or wakes one; work() takes tasks from the front and waits when there are
 * none. On a queue of width 1 that wait can also cover watched descriptors: the thread then sits
 * in poll(), and a write to an eventfd wakes it for new work or a changed watch list. Destroying
 * the queue lets the workers finish the list first, while close() empties it.
 */
#include "platform/dispatch/WorkerQueue.h"

#include "platform/dispatch/CurrentThread.h"
#include "platform/dispatch/TimerHeap.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

struct WorkerQueue::Source {
    int fd;
    Task onReadable;
};

// Owned jointly by the queue and its workers. A worker holds this and not the queue, so a running
// thread does not keep the queue from being released; watches hold it weakly.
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
    // Watched descriptors: while there are any, the thread waits in poll() on them and on
    // `wakeFd` (made with the first) instead of on `available`.
    std::vector<std::shared_ptr<Source>> sources;
    int wakeFd = -1;
    bool polling = false;
    std::shared_ptr<Source> running;
    std::condition_variable sourceDone;

    ~State()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }
    bool watches(const std::shared_ptr<Source>& source) const
    {
        return std::find(sources.begin(), sources.end(), source) != sources.end();
    }
};

struct WorkerQueue::Watch {
    std::weak_ptr<State> state;
    std::shared_ptr<Source> source;

    ~Watch()
    {
        const std::shared_ptr<State> s = state.lock();
        if (!s)
            return;
        std::unique_lock lock(s->mutex);
        std::erase(s->sources, source);
        if (s->polling)
            wakePoller(*s);
        // The worker itself must not wait here: when onReadable lets go of its own handle,
        // `running` is cleared only after it returns.
        if (!CurrentThread::isOwnedBy(s.get()))
            s->sourceDone.wait(lock, [&] { return s->running != source; });
    }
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
        wakePoller(*state_);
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
        wakePoller(*state_);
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
    // Taken out under the lock but waited for without it, since a worker needs the mutex to see
    // that it should end. A second call finds the list empty.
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
    bool polling = false;
    {
        std::lock_guard lock(state_->mutex);
        // Refused work is let go of once the lock is released.
        if (state_->closed)
            return;
        state_->tasks.push_back(std::move(task));
        // More work waiting than idle threads to take it: add a thread while the width allows.
        if (std::ssize(state_->tasks) > state_->idle && std::ssize(state_->threads) < state_->width) {
            // With width 2 and no threads yet, the first task gives 1 > 0 and 0 < 2, so a thread
            // starts; it looks at the list before it waits and needs no wake.
            state_->threads.emplace_back([state = state_] { work(state); });
            return;
        }
        // Read under the lock, acted on after it. If the thread has left poll() by then, the
        // eventfd stays readable and merely ends its next poll() at once.
        polling = state_->polling;
    }
    if (polling)
        wakePoller(*state_);
    else
        state_->available.notify_one();
}

// Gives null for a queue wider than one, a negative descriptor, an empty callback, a closed queue,
// or when the eventfd cannot be made.
std::shared_ptr<void> WorkerQueue::watchDescriptor(int fd, Task onReadable)
{
    if (state_->width != 1 || fd < 0 || !onReadable)
        return nullptr;
    // Made outside the locked block: on the early returns below its destructor locks the same
    // mutex, which has to be free by then.
    auto watch = std::make_shared<Watch>();
    watch->state = state_;
    watch->source = std::make_shared<Source>(Source{fd, std::move(onReadable)});
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closed)
            return nullptr;
        if (state_->wakeFd < 0)
            state_->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (state_->wakeFd < 0)
            return nullptr;
        state_->sources.push_back(watch->source);
        if (state_->threads.empty())
            state_->threads.emplace_back([state = state_] { work(state); });
        if (state_->polling)
            wakePoller(*state_);
    }
    // A thread idle on `available` has to come round its loop to move over to poll() with the new
    // source.
    state_->available.notify_one();
    return watch;
}

void WorkerQueue::wakePoller(const State& state)
{
    if (state.wakeFd < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(state.wakeFd, &one, sizeof one);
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
            std::vector<std::shared_ptr<Source>> ready;
            if (state->sources.empty())
                state->available.wait(lock);
            else
                ready = waitForInput(*state, lock);
            --state->idle;
            runReady(*state, lock, ready);
            continue;
        }
        Task task = std::move(state->tasks.front());
        state->tasks.pop_front();
        lock.unlock();
        task();
        // The task's captures are destroyed before the mutex is retaken, as their destructors may
        // post to this queue or drop a watch.
        task = nullptr;
        lock.lock();
    }
}

std::vector<std::shared_ptr<WorkerQueue::Source>> WorkerQueue::waitForInput(State& state, std::unique_lock<std::mutex>& lock)
{
    // The copy keeps the sources alive and in step with `fds` while the list may change unlocked;
    // watched[0] belongs to fds[1], since fds[0] is the eventfd.
    const std::vector<std::shared_ptr<Source>> watched = state.sources;
    std::vector<pollfd> fds{{state.wakeFd, POLLIN, 0}};
    for (const std::shared_ptr<Source>& source : watched)
        fds.push_back({source->fd, POLLIN, 0});
    // Set before the lock is released, so whoever changes something from here on sees it and
    // writes to the eventfd, even if poll() has not begun.
    state.polling = true;
    lock.unlock();
    const int count = poll(fds.data(), nfds_t(fds.size()), -1);
    if (count > 0 && fds[0].revents) {
        // Reading resets the counter; left as it is, it would end the next poll() at once.
        uint64_t wakes = 0;
        [[maybe_unused]] const ssize_t read = ::read(state.wakeFd, &wakes, sizeof wakes);
    }
    lock.lock();
    state.polling = false;
    std::vector<std::shared_ptr<Source>> ready;
    for (size_t i = 0; count > 0 && i < watched.size(); ++i) {
        const short events = fds[i + 1].revents;
        // A descriptor that failed would be ready again at once, with nothing to read.
        if (events & (POLLERR | POLLHUP | POLLNVAL))
            std::erase(state.sources, watched[i]);
        else if (events & POLLIN)
            ready.push_back(watched[i]);
    }
    return ready;
}

void WorkerQueue::runReady(State& state, std::unique_lock<std::mutex>& lock, const std::vector<std::shared_ptr<Source>>& ready)
{
    for (const std::shared_ptr<Source>& source : ready) {
        // Let go of while others ran.
        if (!state.watches(source))
            continue;
        // Set under the same lock as the check above, so a handle dropped on another thread from
        // now on waits for this run.
        state.running = source;
        lock.unlock();
        source->onReadable();
        lock.lock();
        state.running = nullptr;
        state.sourceDone.notify_all();
    }
}

} // namespace platform
