#pragma once

#include "platform/dispatch/Dispatcher.h"

namespace platform {

// The machine's clocks: steady for measuring, the system's for dates.
class SystemClock final : public Clock {
public:
    Seconds monotonic() const override;
    Seconds wall() const override;
};

} // namespace platform
