/*
 * Finds the top-level windows that bypass the window manager and name a given process as theirs,
 * either by listing the root's children or from a map event. Both ways end in isOwners, which
 * compares the window's _NET_WM_PID with owner_.
 */
#include "desktopdriver/FloatingWindows.h"

#include <xcb/xcb_ewmh.h>

#include <vector>

using platform::x11::XReply;

QList<FloatingWindows::Shown> FloatingWindows::shown()
{
    QList<Shown> shown;
    for (xcb_window_t window : owners(true)) {
        // A window can vanish after it was listed; its reply is then null and it is skipped.
        XReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(x_.xcb(), xcb_get_geometry(x_.xcb(), window), nullptr));
        if (geometry)
            shown.append({window, QRect(geometry->x, geometry->y, geometry->width, geometry->height)});
    }
    return shown;
}


QList<xcb_window_t> FloatingWindows::owners(bool mappedOnly)
{
    xcb_connection_t* c = x_.xcb();
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, x_.root()), nullptr));
    if (!tree)
        return {};
    // The array lies inside the reply, so tree must live as long as children is used.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // One round trip for the attributes of every top-level window.
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_get_window_attributes(c, children[i]));
    QList<xcb_window_t> floating;
    for (int i = 0; i < count; ++i) {
        XReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, cookies[size_t(i)], nullptr));
        if (attributes && attributes->override_redirect && (!mappedOnly || attributes->map_state == XCB_MAP_STATE_VIEWABLE))
            floating.append(children[i]);
    }
    QList<xcb_window_t> owned;
    // Each of these checks waits for a reply of its own, so it is made only for the windows left
    // over.
    for (xcb_window_t window : floating) {
        if (isOwners(window))
            owned.append(window);
    }
    return owned;
}

bool FloatingWindows::isShownBy(const xcb_generic_event_t& event)
{
    // The top bit only marks events sent by another client.
    if ((event.response_type & 0x7f) != XCB_MAP_NOTIFY)
        return false;
    const auto& map = reinterpret_cast<const xcb_map_notify_event_t&>(event);
    // The same mapping may also be reported on the window itself; only the report on the root
    // counts.
    return map.override_redirect && map.event == x_.root() && isOwners(map.window);
}

bool FloatingWindows::isOwners(xcb_window_t window)
{
    uint32_t pid = 0;
    return xcb_ewmh_get_wm_pid_reply(x_.ewmh(), xcb_ewmh_get_wm_pid(x_.ewmh(), window), &pid, nullptr) && pid_t(pid) == owner_;
}
