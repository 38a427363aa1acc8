/*
 * Handles the events already queued before sleeping in poll, because events xcb has read no longer
 * make the socket readable.
 */
#include "desktopdriver/XEvents.h"

#include <poll.h>

namespace XEvents {

bool waitFor(platform::x11::Connection& x, Clock::time_point until,
             const std::function<bool(const xcb_generic_event_t&)>& seen)
{
    for (;;) {
        while (auto event = x.pollEvent()) {
            if (seen(*event))
                return true;
        }
        // Less than a millisecond left rounds down to 0 and ends the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0 || x.hasFailed())
            return false;
        pollfd p{x.fd(), POLLIN, 0};
        poll(&p, 1, int(left));
    }
}

} // namespace XEvents
