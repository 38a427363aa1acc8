#pragma once

#include "platform/x11/Connection.h"

namespace platform::x11 {

// What we ask the window manager to do with other clients' windows. Each request
// is sent and flushed; whether the window manager obeys shows in the properties.
class WindowRequests {
public:
    explicit WindowRequests(Connection& connection) : c_(connection) {}

    // Raises and focuses the window, switching to its desktop first when it is on another.
    // False when the window is gone.
    bool activate(xcb_window_t window);
    // Asks the client to close the window (it may ask the user first).
    void close(xcb_window_t window);
    void iconify(xcb_window_t window);
    void uniconify(xcb_window_t window);
    void switchDesktop(uint32_t desktop);

private:
    Connection& c_;
};

} // namespace platform::x11
