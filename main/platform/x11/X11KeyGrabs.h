#pragma once

#include "platform/keytaps/KeyClaim.h"
#include "platform/x11/Connection.h"
#include "platform/x11/ModifierMap.h"

#include <QSet>

namespace platform::x11 {

// The key grabs that bring claimed keys to the tap connection: a passive grab on the
// root for each chord, repeated for every Caps Lock and Num Lock combination, that
// holds the keyboard until the press is answered; and, while every key is claimed,
// the whole keyboard.
class X11KeyGrabs {
public:
    X11KeyGrabs(Connection& connection, const ModifierMap& map) : connection_(connection), map_(map) {}

    // Grabs the chords not yet grabbed and lets go of those no longer claimed.
    // False when another client holds one of them; the rest are grabbed all the same.
    bool holdChords(const QList<KeyChord>& chords);
    // Takes or gives back the whole keyboard. False when another client has it.
    bool holdKeyboard(bool hold);
    bool holdsKeyboard() const { return keyboardHeld_; }
    // Lets go of every chord when the modifier bits moved; the next holdChords grabs
    // them with the new bits. False when nothing changed.
    bool remap(const ModifierMap& map);

private:
    struct Grab {
        uint8_t keycode;
        uint16_t modifiers;
        friend bool operator==(const Grab&, const Grab&) = default;
        friend size_t qHash(const Grab& grab, size_t seed = 0) { return qHashMulti(seed, grab.keycode, grab.modifiers); }
    };

    QSet<Grab> grabsFor(const QList<KeyChord>& chords) const;
    bool grab(const Grab& grab);
    void settle();

    Connection& connection_;
    ModifierMap map_;
    QSet<Grab> held_;
    bool keyboardHeld_ = false;
};

} // namespace platform::x11
