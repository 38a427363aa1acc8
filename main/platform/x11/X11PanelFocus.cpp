#include "platform/x11/X11PanelFocus.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/x11/ThreadConnection.h"
#include "platform/x11/ToolkitConnection.h"

#include <QGuiApplication>
#include <QWindow>

#include <optional>
#include <utility>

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

// The panel's keys go elsewhere: the focus went to another window (not just inside
// the panel or after the pointer), or another client grabbed the keyboard. The taps'
// own chords grab it on the root, an ancestor of the panel, for as long as a key is
// down, and the focus comes back when that grab ends; a grab of another client is on
// a window of its own.
bool movedAway(const xcb_focus_out_event_t& out)
{
    switch (out.mode) {
    case XCB_NOTIFY_MODE_NORMAL:
    case XCB_NOTIFY_MODE_WHILE_GRABBED:
        return out.detail != XCB_NOTIFY_DETAIL_INFERIOR && out.detail != XCB_NOTIFY_DETAIL_POINTER;
    case XCB_NOTIFY_MODE_GRAB:
        return out.detail == XCB_NOTIFY_DETAIL_NONLINEAR || out.detail == XCB_NOTIFY_DETAIL_NONLINEAR_VIRTUAL;
    default:
        return false;
    }
}

} // namespace

X11PanelFocus::~X11PanelFocus()
{
    if (watching_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11PanelFocus::take(QWindow* panel, Lost lost)
{
    xcb_connection_t* c = toolkitConnection();
    Connection* clock = ThreadConnection::get();
    if (!c || !clock || !panel || !panel->isVisible())
        return false;
    const auto window = xcb_window_t(panel->winId());
    const std::optional<xcb_window_t> current = inputFocus(c);
    if (!current)
        return false;
    if (*current == window && panel_ == window) {
        lost_ = std::move(lost);
        return true;
    }
    const xcb_timestamp_t time = clock->serverTime();
    if (!setInputFocus(c, window, time) || inputFocus(c) != window)
        return false;
    if (panel_ != window)
        previous_ = *current;
    panel_ = window;
    taken_ = time;
    ++*holding_;
    lost_ = std::move(lost);
    if (!watching_) {
        qGuiApp->installNativeEventFilter(this);
        watching_ = true;
    }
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
    lost_ = nullptr;
    ++*holding_;
}

bool X11PanelFocus::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (panel_ == XCB_WINDOW_NONE || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_FOCUS_OUT)
        return false;
    const auto& out = *reinterpret_cast<const xcb_focus_out_event_t*>(event);
    if (out.event == panel_ && movedAway(out))
        lose();
    return false;
}

void X11PanelFocus::lose()
{
    panel_ = XCB_WINDOW_NONE;
    previous_ = XCB_WINDOW_NONE;
    Lost lost = std::exchange(lost_, nullptr);
    if (!lost)
        return;
    // Told after the event at hand, when the toolkit is done with it; a panel that took
    // the focus again meanwhile belongs to a newer holder, which is not told.
    MainQueue().async([lost = std::move(lost), holding = holding_, holder = *holding_] {
        if (*holding == holder)
            lost();
    });
}

} // namespace platform::x11
