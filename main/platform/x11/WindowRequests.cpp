/*
 * Sends window manager requests as client messages to the root, apart from restoring an iconic
 * window, which is a plain map request. Each method flushes before returning, since xcb would
 * otherwise keep the request in its buffer. Only activation reads the window's state first and can
 * report that the window is gone.
 */
#include "platform/x11/WindowRequests.h"

#include "platform/x11/ClientInfo.h"
#include "platform/x11/ClientReader.h"

#include <xcb/xcb_icccm.h>

namespace platform::x11 {

namespace {
// Tells the window manager the request comes from a pager-like tool acting for the user,
// which it honours without focus-stealing checks.
constexpr xcb_ewmh_client_source_type_t kSource = XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER;
// The masks under which a window manager listens on the root.
constexpr uint32_t kRootMessageMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
} // namespace

bool WindowRequests::activate(xcb_window_t window)
{
    ClientReader reader(c_);
    auto desktop = reader.desktop(window);
    // Only a missing window stops here; when the desktop cannot be read for another reason,
    // activation goes on without switching.
    if (desktop.status == XStatus::badWindow)
        return false;
    auto current = reader.currentDesktop();
    auto active = reader.activeWindow();
    const xcb_timestamp_t time = c_.serverTime();
    // Queued before the activation on the same connection, so the window manager receives the
    // desktop switch first. A window on all desktops needs none.
    if (desktop.ok() && *desktop.value != kAllDesktops && current.ok() && *current.value != *desktop.value)
        xcb_ewmh_request_change_current_desktop(c_.ewmh(), c_.screenNumber(), *desktop.value, time);
    xcb_ewmh_request_change_active_window(c_.ewmh(), c_.screenNumber(), window, kSource, time,
                                          active.value.value_or(XCB_WINDOW_NONE));
    c_.flush();
    return true;
}

void WindowRequests::close(xcb_window_t window)
{
    xcb_ewmh_request_close_window(c_.ewmh(), c_.screenNumber(), window, c_.serverTime(), kSource);
    c_.flush();
}

void WindowRequests::iconify(xcb_window_t window)
{
    // Zeroed, so the unused data words go out as 0.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = c_.atom("WM_CHANGE_STATE");
    message.data.data32[0] = XCB_ICCCM_WM_STATE_ICONIC;
    xcb_send_event(c_.xcb(), 0, c_.root(), kRootMessageMask, reinterpret_cast<const char*>(&message));
    c_.flush();
}

void WindowRequests::uniconify(xcb_window_t window)
{
    // Mapping an iconic client is how ICCCM asks for its normal state back.
    xcb_map_window(c_.xcb(), window);
    c_.flush();
}

void WindowRequests::switchDesktop(uint32_t desktop)
{
    xcb_ewmh_request_change_current_desktop(c_.ewmh(), c_.screenNumber(), desktop, c_.serverTime());
    c_.flush();
}

} // namespace platform::x11
