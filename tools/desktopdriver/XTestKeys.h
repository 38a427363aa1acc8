#pragma once

#include "platform/x11/Connection.h"

#include <cstdint>

// Key presses as if typed on the keyboard, through the XTest extension, by X key code.
namespace XTestKeys {

void press(platform::x11::Connection& x, uint8_t keycode);
void release(platform::x11::Connection& x, uint8_t keycode);

} // namespace XTestKeys
