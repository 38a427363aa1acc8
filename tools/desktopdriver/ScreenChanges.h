#pragma once

#include "platform/x11/Connection.h"

#include <QRect>

#include <memory>
#include <optional>

// Every drawing on the screen, reported as events on the connection that watches
// (the DAMAGE extension on the root), so a wait can wake when a window is drawn.
class ScreenChanges {
public:
    // Null when the server has no DAMAGE extension.
    static std::unique_ptr<ScreenChanges> watch(platform::x11::Connection& x);
    ~ScreenChanges();

    // The area drawn, when `event` is a report of this watch.
    std::optional<QRect> changeIn(const xcb_generic_event_t& event) const;

private:
    ScreenChanges(platform::x11::Connection& x, uint8_t firstEvent, uint32_t damage)
        : x_(x), firstEvent_(firstEvent), damage_(damage)
    {
    }

    platform::x11::Connection& x_;
    uint8_t firstEvent_;
    uint32_t damage_;
};
