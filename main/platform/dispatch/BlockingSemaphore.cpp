#include "platform/dispatch/BlockingSemaphore.h"

#include "platform/dispatch/Deadline.h"

namespace platform {

void BlockingSemaphore::signal()
{
    // Notified under the lock: a waiter that returns may destroy the semaphore at once.
    std::lock_guard lock(mutex_);
    ++count_;
    available_.notify_one();
}

bool BlockingSemaphore::wait(Seconds timeout)
{
    std::unique_lock lock(mutex_);
    if (!available_.wait_until(lock, deadlineAfter(timeout), [this] { return count_ > 0; }))
        return false;
    --count_;
    return true;
}

} // namespace platform
