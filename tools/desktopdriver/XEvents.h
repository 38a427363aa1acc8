#pragma once

#include "platform/x11/Connection.h"

#include <chrono>
#include <functional>

// Waiting on what an X connection hears.
namespace XEvents {

using Clock = std::chrono::steady_clock;

// Reads the connection's events until `seen` accepts one; false once `until` came or the
// connection failed.
bool waitFor(platform::x11::Connection& x, Clock::time_point until,
             const std::function<bool(const xcb_generic_event_t&)>& seen);

} // namespace XEvents
