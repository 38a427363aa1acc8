/*
 * Keeps an X connection on one thread, which runs the start callback, then run() until a stop or a
 * failed connection, then finish(). run() drains and decodes the queued events, hands them over as
 * a batch and sleeps in poll() only when none are left. Other threads reach it through work_,
 * guarded by mutex_, and the eventfd that wakes the poll. The destructor uses the same eventfd
 * after setting stopping_.
 */
#include "platform/x11/EventPump.h"

#include <future>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::x11 {

std::unique_ptr<EventPump> EventPump::start(Start start, Handler handler)
{
    auto connection = Connection::open(qgetenv("DISPLAY"));
    if (!connection)
        return nullptr;
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0)
        return nullptr;
    std::unique_ptr<EventPump> pump(new EventPump(std::move(connection), wakeFd));
    // Returns once `start` has run, so nothing that happens after this call goes unseen.
    std::promise<void> started;
    std::future<void> ready = started.get_future();
    pump->thread_ = std::thread([p = pump.get(), &started, start = std::move(start), handler = std::move(handler)] {
        p->connection_->flush();
        start(*p->connection_);
        p->connection_->flush();
        started.set_value();
        p->run(handler);
        p->finish();
    });
    // The thread uses `started` from this frame, so the frame has to last until the promise is
    // set.
    ready.wait();
    return pump;
}

EventPump::EventPump(std::unique_ptr<Connection> connection, int wakeFd)
    : connection_(std::move(connection)), wakeFd_(wakeFd)
{
}

EventPump::~EventPump()
{
    stopping_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
    if (thread_.joinable())
        thread_.join();
    // Closed only after the join, because the thread polls and reads this descriptor.
    close(wakeFd_);
}

void EventPump::run(const Handler& handler)
{
    Connection& c = *connection_;
    pollfd fds[2] = {{c.fd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
        QList<WindowEvent> events;
        while (auto event = c.pollEvent()) {
            if (auto decoded = WindowEvents::decode(c, *event))
                events.append(*decoded);
        }
        // Handlers make round trips that may queue events: take all queued ones before waiting.
        if (!events.isEmpty()) {
            handler(c, events);
            continue;
        }
        // Requests still in the buffer must go out before the sleep, or the events they would
        // cause might never come to end it.
        c.flush();
        if (c.hasFailed())
            return;
        if (poll(fds, 2, -1) < 0)
            continue;
        // Input on the X connection needs no branch of its own: the next round drains it.
        if ((fds[1].revents & POLLIN) && !runWork())
            return;
    }
}

// Must not be called on the pump's own thread, which would then wait for work that only it can
// run.
bool EventPump::sync(const Start& work)
{
    std::promise<void> done;
    std::future<void> ran = done.get_future();
    {
        std::lock_guard guard(mutex_);
        // Checked under the mutex that finish() holds while it takes the last work: work is either
        // queued in time to be run there or refused here, and never left waiting.
        if (finished_)
            return false;
        // Capturing references is enough, since this call does not return before the work has run.
        work_.push_back([this, &work, &done] {
            work(*connection_);
            connection_->flush();
            done.set_value();
        });
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
    ran.wait();
    return true;
}

bool EventPump::runWork()
{
    uint64_t count = 0;
    // The read sets the counter back to zero, so several wake-ups become one. It comes before the
    // swap: work queued after the swap raises the counter again and wakes the next poll.
    [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);
    if (stopping_)
        return false;
    std::deque<std::function<void()>> work;
    {
        std::lock_guard guard(mutex_);
        // The tasks are taken out under the lock but run without it, so other threads can queue
        // more meanwhile.
        work.swap(work_);
    }
    for (const auto& task : work)
        task();
    return true;
}

// Work handed over while the pump stopped still runs, so nobody waits for it in vain.
void EventPump::finish()
{
    std::deque<std::function<void()>> work;
    {
        std::lock_guard guard(mutex_);
        finished_ = true;
        work.swap(work_);
    }
    for (const auto& task : work)
        task();
}

} // namespace platform::x11
