#pragma once

#include "platform/dispatch/Dispatcher.h"

namespace platform {

// The main thread's queue: work is posted into the Qt event loop of the
// application object, delayed work through a timer of the main thread.
class MainQueue final : public Queue {
public:
    static bool isMainThread();

    QString label() const override;
    void async(Task task) override;
    WorkItem asyncAfter(Seconds delay, Task task) override;
    void sync(Task task) override;
};

} // namespace platform
