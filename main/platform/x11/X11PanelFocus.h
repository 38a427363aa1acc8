#pragma once

#include "platform/screens/PanelFocus.h"

#include <xcb/xcb.h>

namespace platform::x11 {

// The X input focus for an override-redirect panel: the window manager never hears
// of it, so the window in front stays the active one. The requests go over the
// toolkit's own connection, after its map of the panel.
class X11PanelFocus final : public PanelFocus {
public:
    bool take(QWindow* panel) override;
    void giveBack(QWindow* panel) override;

private:
    xcb_window_t panel_ = XCB_WINDOW_NONE;
    xcb_window_t previous_ = XCB_WINDOW_NONE;
    xcb_timestamp_t taken_ = XCB_CURRENT_TIME;
};

} // namespace platform::x11
