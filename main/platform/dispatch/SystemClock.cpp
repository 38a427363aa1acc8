/*
 * Reads the standard steady and system clocks as fractional seconds, each counted from that
 * clock's own epoch.
 */
#include "platform/dispatch/SystemClock.h"

#include <chrono>

namespace platform {

Seconds SystemClock::monotonic() const
{
    return std::chrono::duration<Seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Seconds SystemClock::wall() const
{
    return std::chrono::duration<Seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace platform
