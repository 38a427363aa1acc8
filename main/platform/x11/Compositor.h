#pragma once

#include "platform/x11/Connection.h"

namespace platform::x11 {

// The compositing manager of the connection's screen: whoever owns the screen's
// _NET_WM_CM_S<n> selection. Without one, windows cannot be translucent.
namespace Compositor {

bool isRunning(Connection& connection);
// Asks for an event whenever the selection gets a new owner or loses its owner;
// false when the server lacks the extension that tells.
bool watch(Connection& connection);
// Whether the event is such a change of the selection's owner.
bool isOwnerChange(Connection& connection, const xcb_generic_event_t& event);

} // namespace Compositor

} // namespace platform::x11
