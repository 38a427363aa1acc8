#pragma once

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

#include <xcb/xcb.h>

#include <optional>
#include <sys/types.h>

namespace platform::x11 {

// _NET_WM_WINDOW_TYPE, the first kind the client names that we know.
enum class WindowType { none, normal, dialog, utility, toolbar, menu, splash, dock, desktop, notification, other };

// The parts of _NET_WM_STATE (and ICCCM's iconic state) that matter here.
struct ClientState {
    bool hidden = false;
    bool modal = false;
    bool sticky = false;
    bool skipTaskbar = false;
    friend bool operator==(const ClientState&, const ClientState&) = default;
};

// _NET_WM_ALLOWED_ACTIONS; a client without the property allows both.
struct AllowedActions {
    bool close = true;
    bool minimize = true;
};

struct WmClass {
    QString instance;
    QString className;
};

// The desktop number that EWMH uses for a window shown on every desktop.
inline constexpr uint32_t kAllDesktops = 0xFFFFFFFF;

// One managed client window as read in one pass.
struct ClientInfo {
    xcb_window_t window = XCB_WINDOW_NONE;
    bool exists = false;
    std::optional<pid_t> pid;
    std::optional<QString> title;
    ClientState state;
    WindowType type = WindowType::none;
    std::optional<xcb_window_t> transientFor;
    std::optional<uint32_t> desktop;
    AllowedActions allowed;
    std::optional<QRectF> frame; // screen coordinates, y up from the bottom of the main screen
    std::optional<double> opacity;
    bool viewable = false;
    std::optional<WmClass> wmClass;

    bool isOnAllDesktops() const { return state.sticky || desktop == kAllDesktops; }
    bool isOnDesktop(uint32_t current) const { return isOnAllDesktops() || !desktop || *desktop == current; }
    // A normal window (or one of no type that belongs to no other), and not modal.
    bool isStandard() const
    {
        const bool normal = type == WindowType::normal || (type == WindowType::none && !transientFor);
        return normal && !state.modal;
    }
};

// The window a transient one (a dialog) belongs to, as a sheet belongs to its window: the
// last window of its WM_TRANSIENT_FOR chain that is the application's own, or `window`
// itself. `transientFor` holds every window of the application with the window it is
// transient for (none when it is not).
inline xcb_window_t transientOwner(xcb_window_t window, const QHash<xcb_window_t, xcb_window_t>& transientFor)
{
    // A chain is no longer than the windows it passes; a longer one goes round in a loop.
    for (qsizetype step = 0; step < transientFor.size(); ++step) {
        const xcb_window_t owner = transientFor.value(window, XCB_WINDOW_NONE);
        if (owner == XCB_WINDOW_NONE || owner == window || !transientFor.contains(owner))
            break;
        window = owner;
    }
    return window;
}

} // namespace platform::x11
