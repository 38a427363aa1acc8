/*
 * Maps key codes to selection steps and steps back to key codes through one shared table, so both
 * directions agree.
 */
#include "switcher/HotkeyTapAction.h"

#include "switcher/HotkeyTapKey.h"

#include <array>

namespace {

struct Stepping {
    int64_t key;
    HotkeyTapAction::Kind kind;
    int step;
};

// The keys that step the selection, each with its step.
constexpr std::array<Stepping, 5> steppingKeys{{
    {HotkeyTapKey::left, HotkeyTapAction::Kind::move, -1},
    {HotkeyTapKey::right, HotkeyTapAction::Kind::move, +1},
    {HotkeyTapKey::up, HotkeyTapAction::Kind::moveRow, -1},
    {HotkeyTapKey::down, HotkeyTapAction::Kind::moveRow, +1},
    {HotkeyTapKey::space, HotkeyTapAction::Kind::spaceRow, 0},
}};

} // namespace

// Space is skipped as no arrow; a key outside the table ends as a row step of +1, the same as
// Down.
HotkeyTapAction HotkeyTapAction::arrow(int64_t key)
{
    for (const Stepping& s : steppingKeys)
        if (s.key == key && s.kind != Kind::spaceRow)
            return stepping(s.kind, s.step);
    return moveRow(+1);
}

// Kind and step must both match: move with −1 gives left, while spaceRow matches through its
// default step of 0.
std::optional<int64_t> HotkeyTapAction::heldKey() const
{
    for (const Stepping& s : steppingKeys)
        if (s.kind == kind && s.step == step)
            return s.key;
    return std::nullopt;
}
