#pragma once

#include "platform/dispatch/Dispatcher.h"

#include <memory>

namespace platform::x11 {

// Runs a task on a run-loop thread each time a file descriptor has input waiting.
// The run-loop thread waits on the descriptor itself where it can, so that input wakes
// no other thread on its way there. Otherwise a helper thread waits on the descriptor and
// then waits for the task to finish, so the task (which must read what is waiting) never
// runs twice for the same input.
class DescriptorWatch {
public:
    // Null when the helper thread cannot be made.
    static std::unique_ptr<DescriptorWatch> start(int fd, std::shared_ptr<RunLoopThread> runLoop, Task onReadable);
    // Stops the watch; a task posted before that does nothing when it runs.
    ~DescriptorWatch();
    DescriptorWatch(const DescriptorWatch&) = delete;
    DescriptorWatch& operator=(const DescriptorWatch&) = delete;

private:
    struct State;
    DescriptorWatch(std::shared_ptr<State> state, std::shared_ptr<void> runLoopWatch)
        : state_(std::move(state)), runLoopWatch_(std::move(runLoopWatch))
    {
    }
    // The helper thread's, when the run loop cannot wait on the descriptor.
    std::shared_ptr<State> state_;
    // The run loop's own watch otherwise.
    std::shared_ptr<void> runLoopWatch_;
};

} // namespace platform::x11
