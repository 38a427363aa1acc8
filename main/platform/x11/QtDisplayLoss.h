#pragma once

#include <functional>

namespace platform::x11 {

// The X server going away, as Qt's X11 platform plugin finds it. The plugin ends the process
// with exit(1) as soon as it sees its connection broken, right after one warning and before
// any code of ours can see the break: the warning is the last moment at which the program can
// still end in order.
namespace QtDisplayLoss {

// Calls `lost` once, on the main thread, from inside the event loop, when the connection to
// the X server broke. `lost` must end the process itself: when it returns, Qt ends it with
// status 1.
void whenLost(std::function<void()> lost);

} // namespace QtDisplayLoss

} // namespace platform::x11
