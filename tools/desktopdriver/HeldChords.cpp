/*
 * Tests a chord by trying to grab it on the root window and giving a successful grab straight
 * back.
 */
#include "desktopdriver/HeldChords.h"

namespace HeldChords {

bool isHeld(platform::x11::Connection& x, uint8_t keycode, uint16_t modifiers)
{
    xcb_connection_t* c = x.xcb();
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_grab_key_checked(c, 0, x.root(), modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    if (error) {
        // Any other error, such as a keycode out of range, counts as not held.
        const bool refused = error->error_code == XCB_ACCESS;
        free(error);
        return refused;
    }
    xcb_ungrab_key(c, keycode, x.root(), modifiers);
    x.flush();
    return false;
}

} // namespace HeldChords
