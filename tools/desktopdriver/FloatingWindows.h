#pragma once

#include "platform/x11/Connection.h"

#include <QList>
#include <QRect>

#include <sys/types.h>

// The floating windows of one program: its top-level windows that bypass the window
// manager (override-redirect), which is how the switcher's panels are made.
class FloatingWindows {
public:
    struct Shown {
        xcb_window_t id = XCB_WINDOW_NONE;
        QRect frame; // on the root
    };

    FloatingWindows(platform::x11::Connection& x, pid_t owner) : x_(x), owner_(owner) {}

    // The ones mapped now.
    QList<Shown> shown();
    // The ones the program has made, shown or not.
    QList<xcb_window_t> made() { return owners(false); }
    // True when `event`, read from a watch of the root's substructure, maps one of them.
    bool isShownBy(const xcb_generic_event_t& event);

private:
    QList<xcb_window_t> owners(bool mappedOnly);
    bool isOwners(xcb_window_t window);

    platform::x11::Connection& x_;
    pid_t owner_;
};
