/*
 * Holds the X11 services together and registers each as the platform's implementation while the
 * object lives.
 */
#include "platform/x11/X11Desktop.h"

#include "platform/x11/ThreadConnection.h"

namespace platform::x11 {

std::unique_ptr<X11Desktop> X11Desktop::install()
{
    if (!ThreadConnection::get())
        return nullptr;
    // Made only once a connection is there, and registered at its final heap address, so moving
    // the returned pointer leaves the registrations valid.
    std::unique_ptr<X11Desktop> desktop(new X11Desktop);
    WindowServer::install(&desktop->windowServer_);
    Accessibility::install(&desktop->accessibility_);
    Workspace::install(&desktop->workspace_);
    PanelFocus::install(&desktop->panelFocus_);
    DisplaySettings::install(&desktop->displaySettings_);
    WindowEffects::install(&desktop->windowEffects_);
    return desktop;
}

X11Desktop::~X11Desktop()
{
    // The body runs before the members are destroyed, so each registration is withdrawn while its
    // service still exists.
    WindowServer::install(nullptr);
    Accessibility::install(nullptr);
    Workspace::install(nullptr);
    PanelFocus::install(nullptr);
    DisplaySettings::install(nullptr);
    WindowEffects::install(nullptr);
}

} // namespace platform::x11
