/*
 * Opens a separate X connection with one small window, gets it focused, and records the key events
 * the server delivers to it. create() must succeed in takeFocus() before a receiver is handed out.
 * After that collect() moves arrived events into the received list, and waitFor() alternates
 * between collecting and polling the connection.
 */
#include "desktop/support/KeyReceiver.h"

#include "desktop/support/Deadline.h"
#include "desktop/support/VirtualDesktop.h"

#include <poll.h>

using platform::x11::Connection;
using platform::x11::XReply;

std::unique_ptr<KeyReceiver> KeyReceiver::create(VirtualDesktop& desktop)
{
    auto connection = Connection::open(desktop.display());
    if (!connection)
        return nullptr;
    std::unique_ptr<KeyReceiver> receiver(new KeyReceiver(std::move(connection)));
    Connection& c = *receiver->c_;
    receiver->window_ = xcb_generate_id(c.xcb());
    const uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_create_window(c.xcb(), XCB_COPY_FROM_PARENT, receiver->window_, c.root(), 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_map_window(c.xcb(), receiver->window_);
    c.flush();
    return receiver->takeFocus(desktop) ? std::move(receiver) : nullptr;
}

bool KeyReceiver::takeFocus(VirtualDesktop& desktop)
{
    Connection& c = *c_;
    // The window manager maps the window in its own time; focus it once it is viewable.
    return desktop.waitUntil([&] {
        XReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c.xcb(), xcb_get_window_attributes(c.xcb(), window_), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return false;
        // Focus that is already there is left alone, so no needless focus events arise.
        if (hasFocus())
            return true;
        xcb_set_input_focus(c.xcb(), XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
        c.flush();
        // The query goes over the same connection as the request, so the server has dealt with the
        // request when it answers. If the focus did not take, the next round asks again.
        return hasFocus();
    });
}

bool KeyReceiver::grabKeyboard()
{
    XReply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(
        c_->xcb(),
        xcb_grab_keyboard(c_->xcb(), 0, window_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    return reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
}

void KeyReceiver::ungrabKeyboard()
{
    xcb_ungrab_keyboard(c_->xcb(), XCB_CURRENT_TIME);
    c_->sync();
}

bool KeyReceiver::hasFocus()
{
    XReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(c_->xcb(), xcb_get_input_focus(c_->xcb()), nullptr));
    return focus && focus->focus == window_;
}

void KeyReceiver::collect()
{
    while (auto event = c_->pollEvent()) {
        // The top bit marks events sent by another client; without it, 0x82 reads as 2, a key
        // press.
        const uint8_t code = event->response_type & 0x7f;
        if (code != XCB_KEY_PRESS && code != XCB_KEY_RELEASE)
            continue;
        // Press and release events share one layout, so this cast serves both.
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
        received_.append(Key{code == XCB_KEY_PRESS, key->detail, key->state});
    }
}

// Searches everything received so far, so a key noted before the call succeeds at once. Press,
// keycode and modifier state must all be equal.
bool KeyReceiver::waitFor(const Key& key, double seconds)
{
    const Deadline deadline(seconds);
    for (;;) {
        // Collecting comes before poll(), because events already read off the socket into xcb's
        // queue would not make the descriptor readable. It also comes before the deadline check,
        // which gives a last look when time has run out.
        collect();
        if (received_.contains(key))
            return true;
        if (deadline.passed() || c_->hasFailed())
            return false;
        pollfd p{c_->fd(), POLLIN, 0};
        poll(&p, 1, deadline.remainingMs());
    }
}
