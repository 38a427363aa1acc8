#pragma once

#include "platform/Shared.h"

namespace platform {

// The system's own settings pages the program sends the user to.
class SystemSettings : public Shared<SystemSettings> {
public:
    virtual ~SystemSettings() = default;
    // Opens the accessibility settings; false when the desktop has none that is known.
    virtual bool openAccessibility() = 0;
};

} // namespace platform
