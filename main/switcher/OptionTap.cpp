/*
 * Follows Option through modifier changes so that its release counts as a tap only if nothing
 * cancelled it since the press.
 */
#include "switcher/OptionTap.h"

#include "platform/keytaps/KeyEvent.h"

namespace {
constexpr uint64_t otherModifiers =
    platform::ModifierFlag::shift | platform::ModifierFlag::control | platform::ModifierFlag::command;
}

bool OptionTap::flagsChanged(uint64_t flags, bool sessionActive, bool keepsOpen)
{
    const bool option = flags & platform::ModifierFlag::option;
    // If Shift joins in, pending is cleared, so releasing Shift and then Option returns false.
    if ((flags & otherModifiers) || !sessionActive || !keepsOpen) {
        pending = false;
        held = option;
        return false;
    }
    if (option) {
        if (!held) {
            pending = true;
            held = true;
        }
        return false;
    }
    if (held && pending) {
        held = false;
        pending = false;
        return true;
    }
    held = false;
    return false;
}
