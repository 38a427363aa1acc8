#pragma once

#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11DisplaySettings.h"
#include "platform/x11/X11PanelFocus.h"
#include "platform/x11/X11WindowEffects.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"

#include <memory>

namespace platform::x11 {

// The X11 desktop's platform services, installed for the program's lifetime. Made after
// the toolkit's application object, whose display options they read.
class X11Desktop {
public:
    // Null when no X display can be reached.
    static std::unique_ptr<X11Desktop> install();
    ~X11Desktop();

private:
    X11Desktop() = default;

    X11WindowServer windowServer_;
    X11Accessibility accessibility_;
    X11Workspace workspace_;
    X11PanelFocus panelFocus_;
    X11DisplaySettings displaySettings_;
    X11WindowEffects windowEffects_;
};

} // namespace platform::x11
