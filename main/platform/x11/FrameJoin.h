#pragma once

#include "platform/x11/ClientInfo.h"
#include "platform/x11/Connection.h"
#include "platform/x11/atspi/AtspiBus.h"

#include <optional>

namespace platform::x11 {

// Finds the AT-SPI frame that shows an X window: among the frames of the applications of the
// window's process, the one named like the window, and where several are, the one that lies
// within the window's frame on screen (or, when none is so named, the largest that does).
// A join is remembered until forget() is told that its frame went away.
namespace FrameJoin {

std::optional<atspi::ObjectRef> frameOf(const ClientInfo& window, int mainScreenHeight, int timeoutMs);
// The same for a window that is only known by number, described through `c`.
std::optional<atspi::ObjectRef> frameOf(Connection& c, xcb_window_t window, int timeoutMs);
void forget(xcb_window_t window);

} // namespace FrameJoin

} // namespace platform::x11
