/*
 * Reads the core keyboard's layout from the X server into xkbcommon objects, then asks them what
 * text a key gives. The keymap is a snapshot taken by load(), so a later layout change shows only
 * in a newly loaded object.
 */
#include "platform/x11/KeyCharacters.h"

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace platform::x11 {

namespace {
// Longer than any single key's text.
constexpr size_t kTextBuffer = 64;
} // namespace

std::unique_ptr<KeyCharacters> KeyCharacters::load(Connection& connection)
{
    xcb_connection_t* c = connection.xcb();
    if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return nullptr;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(c);
    if (device < 0)
        return nullptr;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return nullptr;
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context, c, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_state* state = keymap ? xkb_state_new(keymap) : nullptr;
    // Covers a failed keymap as well as a failed state; xkbcommon's unref functions accept null,
    // so one cleanup serves both.
    if (!state) {
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<KeyCharacters>(new KeyCharacters(context, keymap, state));
}

KeyCharacters::KeyCharacters(xkb_context* context, xkb_keymap* keymap, xkb_state* state)
    : context_(context), keymap_(keymap), state_(state)
{
}

KeyCharacters::~KeyCharacters()
{
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

QString KeyCharacters::text(uint8_t keycode, bool shift) const
{
    const xkb_mod_index_t shiftIndex = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_SHIFT);
    // A keymap without a Shift modifier gives an empty mask, and the key then yields its unshifted
    // text.
    const xkb_mod_mask_t held = shift && shiftIndex != XKB_MOD_INVALID ? xkb_mod_mask_t(1) << shiftIndex : 0;
    // Replaces the whole modifier state and layout group, so nothing lingers from the previous
    // call. This changes the shared state even though the method is const.
    xkb_state_update_mask(state_, held, 0, 0, 0, 0, 0);
    char buffer[kTextBuffer];
    const int length = xkb_state_key_get_utf8(state_, keycode, buffer, sizeof buffer);
    return length > 0 ? QString::fromUtf8(buffer, length) : QString();
}

} // namespace platform::x11
