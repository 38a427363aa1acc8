/*
 * Runs one thread that alternates between posted tasks and poll() on watched descriptors. Other
 * threads change the tasks, watches and release flag in a shared State under its mutex, then write
 * to the eventfd so that a poll() in progress returns and the loop sees the change. Tasks and
 * callbacks run with the mutex unlocked, which lets them post work or change watches themselves.
 */
#include "platform/dispatch/LoopThread.h"

#include "platform/dispatch/CurrentThread.h"
#include "platform/dispatch/TimerHeap.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

namespace {
// Without an eventfd (descriptors exhausted) the loop looks for posted work this often.
constexpr int pollIntervalWithoutWakeup = 50; // milliseconds
} // namespace

struct LoopThread::State {
    QString name;
    std::mutex mutex;
    std::deque<Task> tasks;
    std::map<int, Task> watches;
    bool released = false;
    // Closed only when both the thread and its owner are done with it, so that a
    // late wake-up never writes into a descriptor number that was given out again.
    int wakeup = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

    ~State()
    {
        if (wakeup >= 0)
            ::close(wakeup);
    }

    // The result can be ignored: the write would only block on a full counter, and then the
    // descriptor is readable already, so the loop wakes anyway.
    void wake() const
    {
        if (wakeup >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wakeup, &one, sizeof one);
        }
    }
};

LoopThread::LoopThread(QString name, std::shared_ptr<TimerHeap> timers)
    : name_(name), timers_(std::move(timers)), state_(std::make_shared<State>())
{
    state_->name = std::move(name);
    // The thread holds the state and not this, so the loop can finish even when one of its own
    // tasks destroys the object.
    thread_ = std::thread([state = state_] { run(state); });
}

LoopThread::~LoopThread()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
    }
    state_->wake();
    CurrentThread::finish(thread_);
}

QString LoopThread::label() const { return name_; }

void LoopThread::async(Task task)
{
    {
        std::lock_guard lock(state_->mutex);
        state_->tasks.push_back(std::move(task));
    }
    state_->wake();
}

// shared_from_this() needs a shared_ptr that owns this object, and throws without one.
WorkItem LoopThread::asyncAfter(Seconds delay, Task task) { return timers_->post(delay, shared_from_this(), std::move(task)); }

void LoopThread::sync(Task task) { CurrentThread::runAndWait(*this, state_.get(), task); }

bool LoopThread::isCurrent() const { return CurrentThread::isOwnedBy(state_.get()); }

void LoopThread::watch(int fd, Task onReadable)
{
    {
        std::lock_guard lock(state_->mutex);
        state_->watches[fd] = std::move(onReadable);
    }
    state_->wake();
}

// A callback the loop has already copied out may still run once after this returns.
void LoopThread::unwatch(int fd)
{
    {
        std::lock_guard lock(state_->mutex);
        state_->watches.erase(fd);
    }
    state_->wake();
}

void LoopThread::run(const std::shared_ptr<State>& state)
{
    CurrentThread::name(state->name);
    CurrentThread::setOwner(state.get());
    std::vector<pollfd> fds;
    while (true) {
        std::deque<Task> tasks;
        {
            std::lock_guard lock(state->mutex);
            tasks.swap(state->tasks);
            // Being released is not enough to leave: the batch must be empty too, so work posted
            // by the last tasks also runs.
            if (tasks.empty() && state->released)
                break;
            fds.clear();
            if (state->wakeup >= 0)
                fds.push_back({state->wakeup, POLLIN, 0});
            for (const auto& [fd, callback] : state->watches)
                fds.push_back({fd, POLLIN, 0});
        }
        for (Task& task : tasks)
            task();

        // After running work only look at the descriptors, so that they are served
        // between tasks, then come back for what the work posted.
        const int timeout = !tasks.empty() ? 0 : state->wakeup >= 0 ? -1 : pollIntervalWithoutWakeup;
        // A failed poll, such as one interrupted by a signal, reports no usable events, so the
        // list is built anew.
        if (::poll(fds.data(), fds.size(), timeout) < 0)
            continue;
        for (const pollfd& polled : fds) {
            if (polled.revents == 0)
                continue;
            if (polled.fd == state->wakeup) {
                uint64_t count = 0;
                // Reading resets the counter, so three wakes cost one pass; left unread, it would
                // make each later poll return at once.
                [[maybe_unused]] const ssize_t read = ::read(state->wakeup, &count, sizeof count);
                continue;
            }
            Task callback;
            {
                std::lock_guard lock(state->mutex);
                // Looked up again because an earlier callback or another thread may have removed
                // the watch since the list was built.
                const auto found = state->watches.find(polled.fd);
                if (found == state->watches.end())
                    continue;
                // A descriptor that is not open would end every poll immediately, so its watch is
                // dropped.
                if (polled.revents & POLLNVAL) {
                    state->watches.erase(found);
                    continue;
                }
                // Copied so that the callback can unwatch itself without destroying the function
                // being run.
                callback = found->second;
            }
            callback();
        }
    }
}

} // namespace platform
