/*
 * Builds the queues other than the main one as WorkerQueues sharing one timer heap: one thread
 * wide for serial queues and threads, concurrentWidth for the rest. made() keeps weak references,
 * so stop() reaches the queues still alive without prolonging their lives. The Qos only selects
 * among the global queues.
 */
#include "platform/dispatch/ThreadDispatcher.h"

#include "platform/dispatch/BlockingSemaphore.h"
#include "platform/dispatch/TimerHeap.h"
#include "platform/dispatch/WorkerQueue.h"

namespace platform {

namespace {
// Threads of one concurrent or global queue: enough for the parallel checks and
// downloads, few enough to stay light.
constexpr int concurrentWidth = 4;
} // namespace

ThreadDispatcher::ThreadDispatcher() : timers_(std::make_shared<TimerHeap>()) {}

ThreadDispatcher::~ThreadDispatcher()
{
    timers_->stop();
    std::lock_guard lock(globalsMutex_);
    globals_.clear();
}

void ThreadDispatcher::stop()
{
    timers_->stop();
    // Strong references keep the queues alive through both passes, and the waiting happens with
    // madeMutex_ released, so work still running can create queues meanwhile.
    std::vector<std::shared_ptr<WorkerQueue>> queues;
    {
        std::lock_guard lock(madeMutex_);
        stopped_ = true;
        for (const auto& weak : made_)
            if (auto queue = weak.lock())
                queues.push_back(std::move(queue));
    }
    // All are closed before any is waited for: work that has started may be waiting for
    // work on another queue, which closing drops.
    for (const auto& queue : queues)
        queue->close();
    for (const auto& queue : queues)
        queue->stop();
}

std::shared_ptr<WorkerQueue> ThreadDispatcher::made(std::shared_ptr<WorkerQueue> queue)
{
    std::lock_guard lock(madeMutex_);
    // stop() sets the flag under this same mutex, so a new queue is either in its list or closed
    // here.
    if (stopped_)
        queue->close();
    std::erase_if(made_, [](const std::weak_ptr<WorkerQueue>& weak) { return weak.expired(); });
    made_.push_back(queue);
    return queue;
}

Queue& ThreadDispatcher::main() { return main_; }

std::shared_ptr<Queue> ThreadDispatcher::serial(const QString& label, Qos)
{
    return made(std::make_shared<WorkerQueue>(label, 1, timers_));
}

std::shared_ptr<Queue> ThreadDispatcher::concurrent(const QString& label, Qos)
{
    return made(std::make_shared<WorkerQueue>(label, concurrentWidth, timers_));
}

Queue& ThreadDispatcher::global(Qos qos)
{
    // Held while made() locks madeMutex_; taking the two in reverse order elsewhere could
    // deadlock. Each queue is made at first use, with Qos::background (4) labelled "global.4", and
    // the map keeps it alive until the destructor.
    std::lock_guard lock(globalsMutex_);
    auto& queue = globals_[qos];
    if (!queue)
        queue = made(std::make_shared<WorkerQueue>(QStringLiteral("global.%1").arg(static_cast<int>(qos)),
                                                   concurrentWidth, timers_));
    return *queue;
}

std::shared_ptr<RunLoopThread> ThreadDispatcher::thread(const QString& name, Qos)
{
    return made(std::make_shared<WorkerQueue>(name, 1, timers_));
}

std::unique_ptr<Semaphore> ThreadDispatcher::semaphore(int initial) { return std::make_unique<BlockingSemaphore>(initial); }

Clock& ThreadDispatcher::clock() { return clock_; }

bool ThreadDispatcher::isMainThread() const { return MainQueue::isMainThread(); }

} // namespace platform
