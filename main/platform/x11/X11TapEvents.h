#pragma once

#include "platform/keytaps/KeyEvent.h"
#include "platform/x11/Connection.h"
#include "platform/x11/KeyCharacters.h"
#include "platform/x11/ModifierMap.h"

#include <QSet>

#include <memory>
#include <optional>

namespace platform::x11 {

// Turns what the tap connection receives into key events in canonical key codes and
// flags: key presses and releases, modifier changes from the keyboard extension, and
// left button presses from XInput's raw events (seen whoever holds the pointer).
// Modifier keys themselves arrive as modifier changes only, never as presses.
class X11TapEvents {
public:
    // Null when the server lacks the keyboard extension or XInput 2.
    static std::unique_ptr<X11TapEvents> attach(Connection& connection);

    struct Key {
        std::optional<KeyEvent> event; // absent for keys without a canonical code and modifier keys
        xcb_timestamp_t time = XCB_CURRENT_TIME;
    };
    // For a key press or release; absent for other events.
    std::optional<Key> key(const xcb_generic_event_t& event);
    // For a modifier change or a left button press; absent for other events.
    std::optional<KeyEvent> other(const xcb_generic_event_t& event);

    // A press that went on to an application: its release goes there too.
    void forgetPress(int64_t virtualKey);
    // The releases of the keys still down, which go to the focused window once the keyboard
    // is given back; the keys count as up from now on.
    QList<KeyEvent> releaseHeldKeys();
    // Whether the keyboard's layout or modifier map changed (core or keyboard-extension notice).
    bool isKeymapChange(const xcb_generic_event_t& event) const;
    // Whether the key-repeat delay or interval changed.
    bool isRepeatChange(const xcb_generic_event_t& event) const;
    // Reads the modifier map and the layout's characters again.
    void rereadKeymap();
    const ModifierMap& modifierMap() const { return map_; }

private:
    X11TapEvents(Connection& connection, uint8_t xkbEvent, uint8_t xinputOpcode);
    std::optional<KeyEvent> flagsChanged(const xcb_generic_event_t& event);
    std::optional<KeyEvent> leftMouseDown(const xcb_generic_event_t& event);

    Connection& connection_;
    ModifierMap map_;
    std::unique_ptr<KeyCharacters> characters_;
    uint8_t xkbEvent_;
    uint8_t xinputOpcode_;
    QSet<int64_t> down_;
    uint64_t flags_ = 0;
};

} // namespace platform::x11
