#pragma once

#include "platform/x11/ClientInfo.h"
#include "platform/x11/Connection.h"
#include "platform/x11/XRead.h"

#include <QImage>

namespace platform::x11 {

// Reads the window manager's view of the desktop (EWMH and ICCCM properties).
// Every read is one round trip; describe() asks for many windows at once.
class ClientReader {
public:
    explicit ClientReader(Connection& connection) : c_(connection) {}

    // Managed clients, bottom to top.
    XRead<QList<xcb_window_t>> clientListStacking();
    // Managed clients, in the order they were mapped.
    XRead<QList<xcb_window_t>> clientList();
    XRead<xcb_window_t> activeWindow();
    XRead<uint32_t> currentDesktop();
    XRead<uint32_t> numberOfDesktops();

    XRead<pid_t> pid(xcb_window_t window);
    // _NET_WM_NAME, else WM_NAME.
    XRead<QString> title(xcb_window_t window);
    XRead<ClientState> state(xcb_window_t window);
    XRead<WindowType> type(xcb_window_t window);
    XRead<xcb_window_t> transientFor(xcb_window_t window);
    XRead<uint32_t> desktop(xcb_window_t window);
    XRead<AllowedActions> allowedActions(xcb_window_t window);
    // The frame (decorations included) in screen coordinates, y up from the bottom of the main screen.
    XRead<QRectF> frame(xcb_window_t window);
    XRead<double> opacity(xcb_window_t window);
    XRead<bool> viewable(xcb_window_t window);
    XRead<WmClass> wmClass(xcb_window_t window);
    // The _NET_WM_ICON image closest to `side` pixels square.
    XRead<QImage> icon(xcb_window_t window, int side);
    // The icon pixmap of WM_HINTS with its mask applied, as the window manager shows it.
    XRead<QImage> hintsIcon(xcb_window_t window);

    // All of the above but the icon, for every window, in the order given.
    QList<ClientInfo> describe(const QList<xcb_window_t>& windows);

    enum class Order { frontToBack, mapped };
    // The managed windows process `pid` made, described. Only the process's own windows are
    // described: with many applications, asking every window's every property for each of
    // them would keep the server busy. `known` names the processes of windows the caller has
    // read before (a window's process never changes): they are not asked again.
    QList<ClientInfo> windowsOf(pid_t pid, Order order, const QHash<xcb_window_t, pid_t>& known = {});
    // The process of each of `windows`, in the order given; absent where it cannot be told.
    // Only windows neither the observers' hub nor `known` names a process for are asked about.
    QList<std::optional<pid_t>> owners(const QList<xcb_window_t>& windows, const QHash<xcb_window_t, pid_t>& known = {});

private:
    struct Cookies;
    Cookies request(xcb_window_t window);
    ClientInfo collect(xcb_window_t window, const Cookies& cookies);
    // The windows among `windows` that process `pid` made, in the order given.
    QList<xcb_window_t> madeBy(const QList<xcb_window_t>& windows, pid_t pid, const QHash<xcb_window_t, pid_t>& known);

    Connection& c_;
};

} // namespace platform::x11
