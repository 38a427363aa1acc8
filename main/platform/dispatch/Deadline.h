#pragma once

#include "platform/dispatch/Dispatcher.h"

#include <algorithm>
#include <chrono>

namespace platform {

// Longer waits and delays than this (about 115 days, or infinity) are cut to it,
// so that adding them to the clock cannot overflow.
constexpr Seconds longestWait = 1e7;

// The steady-clock moment `seconds` from now; negative and not-a-number mean now.
inline std::chrono::steady_clock::time_point deadlineAfter(Seconds seconds)
{
    const Seconds bounded = seconds > 0 ? std::min(seconds, longestWait) : 0.0;
    return std::chrono::steady_clock::now()
           + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<Seconds>(bounded));
}

} // namespace platform
