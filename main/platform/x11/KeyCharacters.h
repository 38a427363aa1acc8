#pragma once

#include "platform/x11/Connection.h"

#include <QString>

#include <memory>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace platform::x11 {

// The text a key types under the server's current keyboard layout.
class KeyCharacters {
public:
    // Null when the layout cannot be read.
    static std::unique_ptr<KeyCharacters> load(Connection& connection);
    ~KeyCharacters();
    KeyCharacters(const KeyCharacters&) = delete;
    KeyCharacters& operator=(const KeyCharacters&) = delete;

    // What the key types with no modifier but Shift (when `shift`); empty for keys
    // that type nothing.
    QString text(uint8_t keycode, bool shift) const;

private:
    KeyCharacters(xkb_context* context, xkb_keymap* keymap, xkb_state* state);

    xkb_context* context_;
    xkb_keymap* keymap_;
    xkb_state* state_;
};

} // namespace platform::x11
