#pragma once

#include "platform/keytaps/TapHost.h"
#include "platform/x11/Connection.h"
#include "platform/x11/ModifierMap.h"

#include <memory>
#include <mutex>

namespace platform::x11 {

// The keyboard as it is right now, asked of the server on a connection that only
// sends requests (no events are read on it), so any thread may ask.
class X11KeyboardState {
public:
    // Null when the display cannot be reached or has no keyboard extension.
    static std::unique_ptr<X11KeyboardState> open(const QByteArray& display);

    // Shift, Control, Option and Command as held now.
    uint64_t flags() const;
    bool isKeyDown(int64_t virtualKey) const;
    // The server's auto-repeat delay and interval.
    KeyRepeatRate keyRepeat() const;
    // The same, asked on any connection that uses the keyboard extension.
    static KeyRepeatRate readKeyRepeat(Connection& connection);
    // After the server's modifier map changed.
    void rereadModifierMap();

private:
    explicit X11KeyboardState(std::unique_ptr<Connection> connection);

    mutable std::mutex lock_;
    std::unique_ptr<Connection> connection_;
    ModifierMap map_;
};

} // namespace platform::x11
