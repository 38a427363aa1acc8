#pragma once

#include "platform/dispatch/Dispatcher.h"

#include <memory>
#include <mutex>

// A serial queue made on first use by the installed dispatcher, for stateless services
// that own one queue; made anew only when another dispatcher has been installed.
class LazyQueue {
public:
    LazyQueue(QString label, platform::Qos qos) : label_(std::move(label)), qos_(qos) {}

    platform::Queue& get()
    {
        std::lock_guard guard(lock_);
        const uint64_t installation = platform::Dispatcher::installation();
        if (!queue_ || installation_ != installation) {
            queue_ = platform::Dispatcher::shared().serial(label_, qos_);
            installation_ = installation;
        }
        return *queue_;
    }

private:
    const QString label_;
    const platform::Qos qos_;
    std::mutex lock_;
    uint64_t installation_ = 0;
    std::shared_ptr<platform::Queue> queue_;
};
