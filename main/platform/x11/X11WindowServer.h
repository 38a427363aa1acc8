#pragma once

#include "platform/windowserver/WindowServer.h"
#include "platform/x11/ClientInfo.h"

namespace platform::x11 {

// The window list from the window manager's client list: front to back, layer 0 for
// ordinary windows, on screen when shown on the current desktop.
class X11WindowServer : public WindowServer {
public:
    std::optional<QList<WindowDescription>> windowList(uint32_t options) override;
    // From the client list and the processes the observers' hub knows: a request or two
    // instead of fourteen for each window.
    std::optional<QList<WindowDescription>> windowOwners() override;

    // The description of one client, as the list holds it.
    static WindowDescription describe(const ClientInfo& client, uint32_t currentDesktop);
};

} // namespace platform::x11
