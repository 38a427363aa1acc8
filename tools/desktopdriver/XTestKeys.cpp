/*
 * Sends key events through XTest and flushes after each one, so that none waits in the output
 * buffer while the caller sleeps.
 */
#include "desktopdriver/XTestKeys.h"

#include <xcb/xtest.h>

namespace {
void fake(platform::x11::Connection& x, uint8_t type, uint8_t keycode)
{
    xcb_test_fake_input(x.xcb(), type, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    x.flush();
}
} // namespace

void XTestKeys::press(platform::x11::Connection& x, uint8_t keycode) { fake(x, XCB_KEY_PRESS, keycode); }

void XTestKeys::release(platform::x11::Connection& x, uint8_t keycode) { fake(x, XCB_KEY_RELEASE, keycode); }
