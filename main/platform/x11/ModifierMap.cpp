/*
 * Finds which modifier bits the server gives to Alt, Super and Num Lock, and translates between X
 * state and the canonical flags. read() joins two server tables: modifiers to key codes, and key
 * codes to keysyms. Both translations then go through one pair table built from the result, so
 * they cannot disagree.
 */
#include "platform/x11/ModifierMap.h"

#include <xcb/xproto.h>

#include <array>

namespace platform::x11 {

namespace {

constexpr uint32_t kAltL = 0xffe9, kAltR = 0xffea, kSuperL = 0xffeb, kSuperR = 0xffec, kNumLock = 0xff7f;
// Modifier indexes 3 to 7 are Mod1 to Mod5; the first three are Shift, Lock and Control.
constexpr int kFirstFreeModifier = 3;
constexpr int kModifierCount = 8;

struct Pair {
    uint16_t mask;
    uint64_t flag;
};

std::array<Pair, 4> flagMasks(const ModifierMap& map)
{
    return {{{XCB_MOD_MASK_SHIFT, ModifierMap::kShift},
             {XCB_MOD_MASK_CONTROL, ModifierMap::kControl},
             {map.alt, ModifierMap::kOption},
             {map.super, ModifierMap::kCommand}}};
}

} // namespace

ModifierMap ModifierMap::read(Connection& c)
{
    ModifierMap map;
    const xcb_setup_t* setup = xcb_get_setup(c.xcb());
    const uint8_t first = setup->min_keycode;
    const uint8_t count = setup->max_keycode - setup->min_keycode + 1;
    // Both requests go out before either reply is awaited, which costs one round trip instead of
    // two.
    auto modifierCookie = xcb_get_modifier_mapping(c.xcb());
    auto keyboardCookie = xcb_get_keyboard_mapping(c.xcb(), first, count);
    XReply<xcb_get_modifier_mapping_reply_t> modifiers(xcb_get_modifier_mapping_reply(c.xcb(), modifierCookie, nullptr));
    XReply<xcb_get_keyboard_mapping_reply_t> keyboard(xcb_get_keyboard_mapping_reply(c.xcb(), keyboardCookie, nullptr));
    // One table is useless without the other, so losing either reply leaves the default masks.
    if (!modifiers || !keyboard)
        return map;

    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(modifiers.get());
    const int perModifier = modifiers->keycodes_per_modifier;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(keyboard.get());
    const int perKeycode = keyboard->keysyms_per_keycode;
    const int keysymCount = xcb_get_keyboard_mapping_keysyms_length(keyboard.get());

    // Tells whether any keysym of the key code, at any shift level or group, is among those
    // wanted.
    auto holds = [&](xcb_keycode_t keycode, std::initializer_list<uint32_t> wanted) {
        if (keycode < first)
            return false;
        for (int i = 0; i < perKeycode; ++i) {
            // Keysyms lie in rows, one per key code, starting at the lowest: with first 8 and 7
            // keysyms per key, key code 64 starts at 56 * 7 = 392.
            const int at = (keycode - first) * perKeycode + i;
            if (at >= keysymCount)
                return false;
            for (uint32_t keysym : wanted) {
                if (keysyms[at] == keysym)
                    return true;
            }
        }
        return false;
    };

    uint16_t alt = 0, super = 0, numLock = 0;
    for (int modifier = kFirstFreeModifier; modifier < kModifierCount; ++modifier) {
        const uint16_t mask = uint16_t(1u << modifier);
        for (int k = 0; k < perModifier; ++k) {
            // Key codes are grouped by modifier: with 4 per modifier, Mod1 (index 3) has slots 12
            // to 15.
            const xcb_keycode_t keycode = keycodes[modifier * perModifier + k];
            // Zero marks an unused slot, not a key.
            if (keycode == 0)
                continue;
            // The lowest modifier holding such a key wins; later ones don't replace it.
            if (!alt && holds(keycode, {kAltL, kAltR}))
                alt = mask;
            if (!super && holds(keycode, {kSuperL, kSuperR}))
                super = mask;
            if (!numLock && holds(keycode, {kNumLock}))
                numLock = mask;
        }
    }
    // Each mask falls back to its default separately, so a keyboard without Num Lock still gets
    // the Alt bit that was found.
    map.alt = alt ? alt : map.alt;
    map.super = super ? super : map.super;
    map.numLock = numLock ? numLock : map.numLock;
    return map;
}

uint64_t ModifierMap::flags(uint16_t state) const
{
    const auto pairs = flagMasks(*this);
    uint64_t result = 0;
    for (const Pair& p : pairs) {
        // If Alt and Super share one modifier bit, that bit yields both flags.
        if (state & p.mask)
            result |= p.flag;
    }
    return result;
}

uint16_t ModifierMap::state(uint64_t flags) const
{
    const auto pairs = flagMasks(*this);
    uint16_t result = 0;
    for (const Pair& p : pairs) {
        // Flags outside the four in the table are dropped without notice.
        if (flags & p.flag)
            result |= p.mask;
    }
    return result;
}

QString ModifierMap::name(uint64_t flag)
{
    switch (flag) {
    case kShift:
        return QStringLiteral("Shift");
    case kControl:
        return QStringLiteral("Ctrl");
    case kOption:
        return QStringLiteral("Alt");
    case kCommand:
        return QStringLiteral("Super");
    default:
        return {};
    }
}

QList<uint16_t> ModifierMap::lockVariants() const
{
    // With Num Lock on Mod2 these are 0, 2, 16 and 18.
    return {0, XCB_MOD_MASK_LOCK, numLock, uint16_t(XCB_MOD_MASK_LOCK | numLock)};
}

} // namespace platform::x11
