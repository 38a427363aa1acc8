#include "platform/x11/X11PanelFocus.h"

#include "platform/x11/ThreadConnection.h"
#include "platform/x11/ToolkitConnection.h"

#include <QGuiApplication>
#include <QWindow>

#include <optional>

namespace platform::x11 {

namespace {

std::optional<xcb_window_t> inputFocus(xcb_connection_t* c)
{
    XReply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!reply)
        return std::nullopt;
    return reply->focus;
}

// The server ignores a focus change older than the last one, so a window activated
// after the panel took the focus keeps it when the focus is handed back.
bool setInputFocus(xcb_connection_t* c, xcb_window_t window, xcb_timestamp_t time)
{
    XReply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, window, time)));
    return !error;
}

} // namespace

bool X11PanelFocus::take(QWindow* panel)
{
    xcb_connection_t* c = toolkitConnection();
    Connection* clock = ThreadConnection::get();
    if (!c || !clock || !panel || !panel->isVisible())
        return false;
    const auto window = xcb_window_t(panel->winId());
    const std::optional<xcb_window_t> current = inputFocus(c);
    if (!current)
        return false;
    if (*current == window && panel_ == window)
        return true;
    const xcb_timestamp_t time = clock->serverTime();
    if (!setInputFocus(c, window, time) || inputFocus(c) != window)
        return false;
    if (panel_ != window)
        previous_ = *current;
    panel_ = window;
    taken_ = time;
    return true;
}

void X11PanelFocus::giveBack(QWindow* panel)
{
    xcb_connection_t* c = toolkitConnection();
    if (!c || !panel || panel_ == XCB_WINDOW_NONE || xcb_window_t(panel->winId()) != panel_)
        return;
    if (inputFocus(c) == panel_)
        setInputFocus(c, previous_, taken_);
    panel_ = XCB_WINDOW_NONE;
    previous_ = XCB_WINDOW_NONE;
}

} // namespace platform::x11
