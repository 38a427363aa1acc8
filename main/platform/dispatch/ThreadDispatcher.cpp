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

Queue& ThreadDispatcher::main() { return main_; }

std::shared_ptr<Queue> ThreadDispatcher::serial(const QString& label, Qos)
{
    return std::make_shared<WorkerQueue>(label, 1, timers_);
}

std::shared_ptr<Queue> ThreadDispatcher::concurrent(const QString& label, Qos)
{
    return std::make_shared<WorkerQueue>(label, concurrentWidth, timers_);
}

Queue& ThreadDispatcher::global(Qos qos)
{
    std::lock_guard lock(globalsMutex_);
    auto& queue = globals_[qos];
    if (!queue)
        queue = std::make_shared<WorkerQueue>(QStringLiteral("global.%1").arg(static_cast<int>(qos)), concurrentWidth,
                                              timers_);
    return *queue;
}

std::shared_ptr<RunLoopThread> ThreadDispatcher::thread(const QString& name, Qos)
{
    return std::make_shared<WorkerQueue>(name, 1, timers_);
}

std::unique_ptr<Semaphore> ThreadDispatcher::semaphore(int initial) { return std::make_unique<BlockingSemaphore>(initial); }

Clock& ThreadDispatcher::clock() { return clock_; }

bool ThreadDispatcher::isMainThread() const { return MainQueue::isMainThread(); }

} // namespace platform
