#include "switcher/HotkeyTapAction.h"

#include "switcher/HotkeyTapKey.h"

HotkeyTapAction HotkeyTapAction::arrow(int64_t key)
{
    switch (key) {
    case HotkeyTapKey::left:
        return move(-1);
    case HotkeyTapKey::right:
        return move(+1);
    case HotkeyTapKey::up:
        return moveRow(-1);
    default:
        return moveRow(+1);
    }
}
