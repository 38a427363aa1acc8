#pragma once

#include "platform/dispatch/Dispatcher.h"

#include <memory>

namespace platform::x11 {

// Runs a task on a run-loop thread each time a file descriptor has input waiting.
// A helper thread waits on the descriptor and then waits for the task to finish, so
// the task (which must read what is waiting) never runs twice for the same input.
class DescriptorWatch {
public:
    // Null when the helper thread cannot be made.
    static std::unique_ptr<DescriptorWatch> start(int fd, std::shared_ptr<RunLoopThread> runLoop, Task onReadable);
    // Stops the helper thread; a task posted before that does nothing when it runs.
    ~DescriptorWatch();
    DescriptorWatch(const DescriptorWatch&) = delete;
    DescriptorWatch& operator=(const DescriptorWatch&) = delete;

private:
    struct State;
    explicit DescriptorWatch(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

} // namespace platform::x11
