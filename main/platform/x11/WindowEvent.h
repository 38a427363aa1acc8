#pragma once

#include "platform/x11/Connection.h"

#include <optional>

namespace platform::x11 {

// An X event as the window model cares about it.
struct WindowEvent {
    enum class Kind {
        clientListChanged,   // a window was managed or unmanaged
        activeWindowChanged,
        currentDesktopChanged,
        titleChanged,
        stateChanged,        // hidden (minimized) or shown again, modal, sticky
        desktopChanged,      // the window moved to another desktop
        destroyed,
        compositorChanged,   // a compositing manager started or ended
    };
    Kind kind;
    xcb_window_t window = XCB_WINDOW_NONE; // the client, or the root for desktop-wide changes

    friend bool operator==(const WindowEvent&, const WindowEvent&) = default;
};

namespace WindowEvents {

// Asks for the root's property changes (client list, active window, current desktop).
void watchRoot(Connection& connection);
// Asks for one client's property changes and its destruction.
void watchClient(Connection& connection, xcb_window_t window);
// Absent for events that mean nothing to the window model.
std::optional<WindowEvent> decode(Connection& connection, const xcb_generic_event_t& event);

} // namespace WindowEvents

} // namespace platform::x11
