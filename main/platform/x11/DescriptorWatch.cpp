/*
 * Tries the run loop's own watch first and falls back to a thread that polls the descriptor beside
 * an eventfd. That thread and the run loop take turns through taskDone, guarded by lock: the
 * thread clears it, posts the task and sleeps until the task sets it. Destruction sets stopping,
 * wakes the thread wherever it waits, joins it and only then closes the eventfd.
 */
#include "platform/x11/DescriptorWatch.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::x11 {

struct DescriptorWatch::State : std::enable_shared_from_this<State> {
    int fd = -1;
    int stopFd = -1;
    std::shared_ptr<RunLoopThread> runLoop;
    Task onReadable;
    std::mutex lock;
    std::condition_variable changed;
    bool taskDone = false;
    bool stopping = false;
    std::thread thread;

    void run();
    bool isStopping()
    {
        std::lock_guard guard(lock);
        return stopping;
    }
    // False when the watch is stopping.
    bool waitForTask();
};

void DescriptorWatch::State::run()
{
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        // poll reports these flags unasked and would return at once on every round, so the thread
        // ends instead of spinning.
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return;
        {
            std::lock_guard guard(lock);
            // Cleared before posting: a quick task could otherwise set it first, and clearing it
            // afterwards would leave waitForTask() waiting for a finished task.
            taskDone = false;
        }
        // The task shares ownership of the State, because it may run after the watch and its
        // thread are gone.
        runLoop->async([self = shared_from_this()] {
            if (!self->isStopping())
                self->onReadable();
            std::lock_guard guard(self->lock);
            self->taskDone = true;
            self->changed.notify_all();
        });
        if (!waitForTask())
            return;
    }
}

bool DescriptorWatch::State::waitForTask()
{
    std::unique_lock guard(lock);
    changed.wait(guard, [this] { return taskDone || stopping; });
    return !stopping;
}

std::unique_ptr<DescriptorWatch> DescriptorWatch::start(int fd, std::shared_ptr<RunLoopThread> runLoop, Task onReadable)
{
    // The task is passed without a move, since the fallback below still needs it.
    if (std::shared_ptr<void> own = runLoop->watchDescriptor(fd, onReadable))
        return std::unique_ptr<DescriptorWatch>(new DescriptorWatch(nullptr, std::move(own)));
    auto state = std::make_shared<State>();
    state->fd = fd;
    state->stopFd = eventfd(0, EFD_CLOEXEC);
    if (state->stopFd < 0)
        return nullptr;
    state->runLoop = std::move(runLoop);
    state->onReadable = std::move(onReadable);
    state->thread = std::thread([state] { state->run(); });
    return std::unique_ptr<DescriptorWatch>(new DescriptorWatch(std::move(state), nullptr));
}

DescriptorWatch::~DescriptorWatch()
{
    if (!state_)
        return;
    {
        std::lock_guard guard(state_->lock);
        state_->stopping = true;
        // The thread can be in either of two waits: this wakes waitForTask(), and the write to
        // stopFd below wakes poll().
        state_->changed.notify_all();
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(state_->stopFd, &one, sizeof one);
    state_->thread.join();
    close(state_->stopFd);
}

} // namespace platform::x11
