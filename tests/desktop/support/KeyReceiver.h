#pragma once

#include "platform/x11/Connection.h"

#include <QList>

#include <memory>
#include <optional>

class VirtualDesktop;

// A window of a client of its own that holds the input focus and notes every key
// event it receives, as the application in front would.
class KeyReceiver {
public:
    struct Key {
        bool press = true;
        uint8_t keycode = 0;
        uint16_t state = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

    // Null when the window could not be made, managed and focused in time.
    static std::unique_ptr<KeyReceiver> create(VirtualDesktop& desktop);

    xcb_window_t window() const { return window_; }
    // Takes the input focus, as a dialog of the application in front does; false when it
    // could not in time.
    bool takeFocus(VirtualDesktop& desktop);
    // Grabs the whole keyboard on its window, as a client that wants every key does;
    // false when another client holds it.
    bool grabKeyboard();
    void ungrabKeyboard();
    // Its connection's descriptor, readable when events have come.
    int fd() const { return c_->fd(); }
    // Reads key events until one equals `key`; everything read comes into received().
    bool waitFor(const Key& key, double seconds);
    // Reads the key events that have arrived, without waiting, into received().
    void collect();
    const QList<Key>& received() const { return received_; }

private:
    explicit KeyReceiver(std::unique_ptr<platform::x11::Connection> c) : c_(std::move(c)) {}
    bool hasFocus();

    std::unique_ptr<platform::x11::Connection> c_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    QList<Key> received_;
};
