#pragma once

#include "platform/screens/PanelFocus.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

namespace platform::x11 {

// The X input focus for an override-redirect panel: the window manager never hears
// of it, so the window in front stays the active one. The requests go over the
// toolkit's own connection, after its map of the panel; the focus leaving the panel
// is seen among that connection's events.
class X11PanelFocus final : public PanelFocus, private QAbstractNativeEventFilter {
public:
    ~X11PanelFocus() override;

    bool take(QWindow* panel, Lost lost) override;
    void giveBack(QWindow* panel) override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Another window has the focus now: the panel no longer holds it.
    void lose();

    xcb_window_t panel_ = XCB_WINDOW_NONE;
    xcb_window_t previous_ = XCB_WINDOW_NONE;
    xcb_timestamp_t taken_ = XCB_CURRENT_TIME;
    Lost lost_;
    // Moves on each time the panel takes the focus anew or hands it back, so that a loss
    // told late reaches only the holder it happened to.
    std::shared_ptr<uint64_t> holding_ = std::make_shared<uint64_t>(0);
    bool watching_ = false;
};

} // namespace platform::x11
