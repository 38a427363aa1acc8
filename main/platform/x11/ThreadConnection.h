#pragma once

#include "platform/x11/Connection.h"

namespace platform::x11 {

// Each thread that reads the X server keeps a connection of its own, so no read waits
// behind another thread's. It is opened on first use, to the display $DISPLAY names,
// and opened again when that server went away or $DISPLAY changed.
namespace ThreadConnection {

// Null when the display cannot be reached.
Connection* get();

} // namespace ThreadConnection

} // namespace platform::x11
