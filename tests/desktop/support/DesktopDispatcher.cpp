/*
 * Funnels the work of every queue onto whichever thread calls runPending(). A queue only forwards
 * its tasks to post(), which appends them to one locked list and then writes to an eventfd; a
 * thread waiting on that descriptor wakes and runs the list in the order it was filled. Delayed
 * work goes to the timer heap first, together with the queue it is meant for. As no queue has a
 * thread of its own, a task that blocks holds up the work of all the others, concurrent queues
 * included.
 */
#include "desktop/support/DesktopDispatcher.h"

#include <QDateTime>

#include <condition_variable>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

// Every queue of the test dispatcher hands its work to the test's thread; delayed work is
// handed over when it falls due, so that what waits on a timer waits as long as in the program.
class DesktopDispatcher::TestQueue : public platform::RunLoopThread, public std::enable_shared_from_this<TestQueue> {
public:
    TestQueue(DesktopDispatcher& owner, QString label) : owner_(owner), label_(std::move(label)) {}
    QString label() const override { return label_; }
    void async(platform::Task task) override { owner_.post(std::move(task)); }
    platform::WorkItem asyncAfter(platform::Seconds delay, platform::Task task) override
    {
        // shared_from_this() needs a queue that a shared_ptr already owns, so queues are made with
        // make_shared.
        return owner_.timers_.post(delay, shared_from_this(), std::move(task));
    }
    // Runs on the caller's thread at once, ahead of tasks already posted. Posting and then waiting
    // would hang on the test's thread, which is the one that runs the list.
    void sync(platform::Task task) override { task(); }
    bool isCurrent() const override { return owner_.isMainThread(); }

private:
    DesktopDispatcher& owner_;
    QString label_;
};

namespace {
class TestSemaphore : public platform::Semaphore {
public:
    explicit TestSemaphore(int initial) : count_(initial) {}
    void signal() override
    {
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_one();
    }
    bool wait(platform::Seconds timeout) override
    {
        std::unique_lock lock(mutex_);
        // The condition lets a signal given before the wait count, and ignores spurious wakeups.
        const bool got = changed_.wait_for(lock, std::chrono::duration<double>(timeout), [&] { return count_ > 0; });
        if (got)
            --count_;
        return got;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_;
};
} // namespace

DesktopDispatcher::DesktopDispatcher()
    : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      main_(std::make_shared<TestQueue>(*this, QStringLiteral("main"))),
      owner_(std::this_thread::get_id())
{
}

DesktopDispatcher::~DesktopDispatcher()
{
    // Timers stop before the descriptor closes, since delayed work that falls due ends in post(),
    // which writes to it.
    timers_.stop();
    close(wakeFd_);
}

void DesktopDispatcher::post(platform::Task task)
{
    {
        std::lock_guard lock(mutex_);
        pending_.append(std::move(task));
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
}

bool DesktopDispatcher::runPending()
{
    uint64_t count = 0;
    // The counter is cleared before the list is taken. A task posted in between leaves the
    // descriptor readable, at worst for one empty run; the other way round, its wakeup could be
    // lost while it still sat in the list.
    [[maybe_unused]] const ssize_t got = read(wakeFd_, &count, sizeof count);
    QList<platform::Task> tasks;
    {
        std::lock_guard lock(mutex_);
        tasks.swap(pending_);
    }
    // The lock is released by now, so a task may itself post; what it posts waits for the next
    // run.
    for (const platform::Task& task : tasks)
        task();
    return !tasks.isEmpty();
}

platform::Queue& DesktopDispatcher::main()
{
    return *main_;
}

platform::Queue& DesktopDispatcher::global(platform::Qos)
{
    return *main_;
}

std::shared_ptr<platform::Queue> DesktopDispatcher::serial(const QString& label, platform::Qos)
{
    return std::make_shared<TestQueue>(*this, label);
}

std::shared_ptr<platform::Queue> DesktopDispatcher::concurrent(const QString& label, platform::Qos)
{
    return std::make_shared<TestQueue>(*this, label);
}

std::shared_ptr<platform::RunLoopThread> DesktopDispatcher::thread(const QString& name, platform::Qos)
{
    return std::make_shared<TestQueue>(*this, name);
}

std::unique_ptr<platform::Semaphore> DesktopDispatcher::semaphore(int initial)
{
    return std::make_unique<TestSemaphore>(initial);
}

bool DesktopDispatcher::isMainThread() const
{
    return std::this_thread::get_id() == owner_;
}

platform::Seconds DesktopDispatcher::SteadyClock::monotonic() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

platform::Seconds DesktopDispatcher::SteadyClock::wall() const
{
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}
