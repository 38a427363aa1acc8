#pragma once

#include "platform/dispatch/Dispatcher.h"

#include <condition_variable>
#include <mutex>

namespace platform {

// A counting semaphore whose waits block the calling thread, up to a time-out.
class BlockingSemaphore final : public Semaphore {
public:
    explicit BlockingSemaphore(int initial) : count_(initial) {}
    void signal() override;
    bool wait(Seconds timeout) override;

private:
    std::mutex mutex_;
    std::condition_variable available_;
    int count_;
};

} // namespace platform
