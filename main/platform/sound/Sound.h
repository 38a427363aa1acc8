#pragma once

#include "platform/Shared.h"

namespace platform {

// The system's alert sound, the answer to a command that cannot be carried out.
class Sound : public Shared<Sound> {
public:
    virtual ~Sound() = default;
    virtual void beep() = 0;
};

} // namespace platform
