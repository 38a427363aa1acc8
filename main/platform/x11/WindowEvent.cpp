/*
 * Selects the X events needed to follow the desktop and its clients, and translates raw events
 * into window model events. The two watch functions set event masks on the root or on a client;
 * decode then sorts what arrives, reading a property's atom against the root's list or the
 * clients' list depending on the window it changed on.
 */
#include "platform/x11/WindowEvent.h"

#include "platform/x11/Compositor.h"

namespace platform::x11::WindowEvents {

namespace {
void addEvents(Connection& c, xcb_window_t window, uint32_t mask)
{
    // The mask sent replaces the one this connection had on the window; other clients' masks are
    // untouched.
    xcb_change_window_attributes(c.xcb(), window, XCB_CW_EVENT_MASK, &mask);
    c.flush();
}

std::optional<WindowEvent::Kind> rootPropertyKind(Connection& c, xcb_atom_t atom)
{
    const xcb_ewmh_connection_t* e = c.ewmh();
    if (atom == e->_NET_CLIENT_LIST || atom == e->_NET_CLIENT_LIST_STACKING)
        return WindowEvent::Kind::clientListChanged;
    if (atom == e->_NET_ACTIVE_WINDOW)
        return WindowEvent::Kind::activeWindowChanged;
    if (atom == e->_NET_CURRENT_DESKTOP)
        return WindowEvent::Kind::currentDesktopChanged;
    return std::nullopt;
}

std::optional<WindowEvent::Kind> clientPropertyKind(Connection& c, xcb_atom_t atom)
{
    const xcb_ewmh_connection_t* e = c.ewmh();
    if (atom == e->_NET_WM_NAME || atom == XCB_ATOM_WM_NAME)
        return WindowEvent::Kind::titleChanged;
    // Either property counts, so a window manager that updates both on minimizing causes two
    // events of this kind.
    if (atom == e->_NET_WM_STATE || atom == c.atom("WM_STATE"))
        return WindowEvent::Kind::stateChanged;
    if (atom == e->_NET_WM_DESKTOP)
        return WindowEvent::Kind::desktopChanged;
    return std::nullopt;
}
} // namespace

void watchRoot(Connection& c)
{
    addEvents(c, c.root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
}

void watchClient(Connection& c, xcb_window_t window)
{
    addEvents(c, window, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
}

std::optional<WindowEvent> decode(Connection& c, const xcb_generic_event_t& event)
{
    if (Compositor::isOwnerChange(c, event))
        return WindowEvent{WindowEvent::Kind::compositorChanged, c.root()};
    // The top bit marks events sent by another client; clearing it decodes those like the server's
    // own.
    switch (event.response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        const auto kind = notify.window == c.root() ? rootPropertyKind(c, notify.atom)
                                                    : clientPropertyKind(c, notify.atom);
        if (!kind)
            return std::nullopt;
        return WindowEvent{*kind, notify.window};
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        return WindowEvent{WindowEvent::Kind::destroyed, notify.window};
    }
    // Structure notification also brings moves, maps and unmaps, which end here.
    default:
        return std::nullopt;
    }
}

} // namespace platform::x11::WindowEvents
