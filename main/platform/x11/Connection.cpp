/*
 * Opens a connection, finds its screen and interns the EWMH atoms; if any of this fails, open()
 * returns null. serverTime() has to read the event stream to find its answer, so events it passes
 * over go into pending_, which pollEvent() empties before it asks xcb. Code that took events from
 * xcb directly would miss those.
 */
#include "platform/x11/Connection.h"

#include <cstring>
#include <mutex>

namespace platform::x11 {

namespace {
constexpr const char* kTimestampProperty = "_PAVRELLE_TIMESTAMP";

// Connecting reads the authority file through libXau, which builds that file's name in
// one static buffer: threads that open connections at once overwrite each other's name.
std::mutex connectingLock;

xcb_connection_t* connect(const QByteArray& display, int* screenNumber)
{
    const std::lock_guard lock(connectingLock);
    // A null name makes xcb use the DISPLAY environment variable.
    return xcb_connect(display.isEmpty() ? nullptr : display.constData(), screenNumber);
}
} // namespace

std::unique_ptr<Connection> Connection::open(const QByteArray& display)
{
    int screenNumber = 0;
    xcb_connection_t* connection = connect(display, &screenNumber);
    // xcb_connect() reports failure through an error state on the object it returns, which still
    // has to be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    std::unique_ptr<Connection> result(new Connection(connection, screenNumber));
    if (!result->screen_ || !result->ewmhReady_)
        return nullptr;
    return result;
}

Connection::Connection(xcb_connection_t* connection, int screenNumber)
    : connection_(connection), screenNumber_(screenNumber)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // If no screen has the wanted number, screen_ stays null and open() rejects the connection.
    // That matters because root() and rootSize() dereference it unchecked.
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
        if (i == screenNumber_) {
            screen_ = it.data;
            break;
        }
    }
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection_, &ewmh_);
    ewmhReady_ = cookies && xcb_ewmh_init_atoms_replies(&ewmh_, cookies, nullptr);
}

Connection::~Connection()
{
    if (ewmhReady_)
        xcb_ewmh_connection_wipe(&ewmh_);
    xcb_disconnect(connection_);
}

xcb_atom_t Connection::atom(const char* name)
{
    const QByteArray key(name);
    if (auto it = atoms_.constFind(key); it != atoms_.constEnd())
        return *it;
    xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name);
    XReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
    // A failure isn't cached, so the next call asks again.
    if (!reply)
        return XCB_ATOM_NONE;
    atoms_.insert(key, reply->atom);
    return reply->atom;
}

void Connection::sync()
{
    // The server handles a connection's requests in order, so the reply to this cheap one shows
    // that all earlier ones are done.
    XReply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

XEvent Connection::pollEvent()
{
    if (!pending_.empty()) {
        XEvent event = std::move(pending_.front());
        pending_.pop_front();
        return event;
    }
    return XEvent(xcb_poll_for_event(connection_));
}

xcb_window_t Connection::timeWindow()
{
    if (timeWindow_ != XCB_WINDOW_NONE)
        return timeWindow_;
    // Created on first use and never mapped, so it stays invisible. It selects property changes,
    // without which serverTime() would wait for an event that never comes.
    timeWindow_ = xcb_generate_id(connection_);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, timeWindow_, root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    return timeWindow_;
}

xcb_timestamp_t Connection::serverTime()
{
    // Appending nothing to a property of our own window makes the server report the time.
    const xcb_window_t window = timeWindow();
    const xcb_atom_t property = atom(kTimestampProperty);
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window, property, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection_);
    // Blocks until the notification arrives. A broken connection yields a null event, which ends
    // the loop and gives XCB_CURRENT_TIME.
    while (XEvent event{xcb_wait_for_event(connection_)}) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
            if (notify->window == window && notify->atom == property)
                return notify->time;
        }
        // Kept in arrival order for pollEvent().
        pending_.push_back(std::move(event));
    }
    return XCB_CURRENT_TIME;
}

} // namespace platform::x11
