#pragma once

#include <QByteArray>
#include <QHash>
#include <QSize>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <deque>
#include <memory>

namespace platform::x11 {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using XReply = std::unique_ptr<T, FreeDeleter>;
using XEvent = XReply<xcb_generic_event_t>;

// One connection to the X server with the EWMH atoms interned. xcb may be used from
// several threads, but each thread that waits for events keeps its own connection.
class Connection {
public:
    // Absent when the display cannot be reached or has no screen.
    static std::unique_ptr<Connection> open(const QByteArray& display = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* xcb() const { return connection_; }
    xcb_ewmh_connection_t* ewmh() { return &ewmh_; }
    int screenNumber() const { return screenNumber_; }
    xcb_screen_t* screen() const { return screen_; }
    xcb_window_t root() const { return screen_->root; }
    QSize rootSize() const { return {screen_->width_in_pixels, screen_->height_in_pixels}; }
    int fd() const { return xcb_get_file_descriptor(connection_); }
    bool hasFailed() const { return xcb_connection_has_error(connection_) != 0; }
    void flush() { xcb_flush(connection_); }
    // Waits until the server has handled every request sent so far.
    void sync();

    // Interned once per connection; XCB_ATOM_NONE when the server refuses.
    xcb_atom_t atom(const char* name);
    // Events that arrived while a reply was awaited come first, then the server's.
    XEvent pollEvent();
    // A recent server timestamp, for requests that the window manager orders by time.
    xcb_timestamp_t serverTime();

private:
    Connection(xcb_connection_t* connection, int screenNumber);
    xcb_window_t timeWindow();

    xcb_connection_t* connection_;
    int screenNumber_;
    xcb_screen_t* screen_ = nullptr;
    xcb_ewmh_connection_t ewmh_{};
    bool ewmhReady_ = false;
    QHash<QByteArray, xcb_atom_t> atoms_;
    std::deque<XEvent> pending_;
    xcb_window_t timeWindow_ = XCB_WINDOW_NONE;
};

} // namespace platform::x11
