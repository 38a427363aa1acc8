#pragma once

#include "platform/x11/Connection.h"

#include <cstdint>

// Whether some client holds a key chord: the X server refuses a second grab of it.
namespace HeldChords {

// True when another client grabs `keycode` with `modifiers` on the root window.
bool isHeld(platform::x11::Connection& x, uint8_t keycode, uint16_t modifiers);

} // namespace HeldChords
