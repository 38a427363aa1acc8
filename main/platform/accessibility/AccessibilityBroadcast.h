#pragma once

#include "platform/Shared.h"

#include <functional>

namespace platform {

// The system's announcement that the accessibility permission of some process may
// have changed. It says nothing about which one: observers ask the trust check.
class AccessibilityBroadcast : public Shared<AccessibilityBroadcast> {
public:
    virtual ~AccessibilityBroadcast() = default;
    // The observer runs on the main thread each time the announcement arrives, also
    // while the program is in the background; it stays for the life of the process.
    virtual void observe(std::function<void()> observer) = 0;
};

} // namespace platform
