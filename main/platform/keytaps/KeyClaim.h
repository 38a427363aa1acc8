#pragma once

#include <QList>

#include <cstdint>

namespace platform {

// A key with exactly these modifier flags (Shift, Control, Option, Command).
struct KeyChord {
    int64_t key = 0;
    uint64_t flags = 0;

    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

// The keys a tap must see. Where the system hands every key to every tap this is
// only a hint; where keys reach a tap only when it claims them (X11 key grabs), it
// decides what the tap sees: the chords at any time, and every key while `everyKey`
// is set (taking all keys away from the applications meanwhile).
struct KeyClaim {
    QList<KeyChord> chords;
    bool everyKey = false;

    friend bool operator==(const KeyClaim&, const KeyClaim&) = default;
};

} // namespace platform
