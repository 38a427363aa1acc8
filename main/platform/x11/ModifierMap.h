#pragma once

#include "platform/x11/Connection.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace platform::x11 {

// Which X modifier bits hold Alt, Super and Num Lock on this server, and the
// translation between X modifier state and the canonical modifier flags.
struct ModifierMap {
    static constexpr uint64_t kShift = 0x20000;
    static constexpr uint64_t kControl = 0x40000;
    static constexpr uint64_t kOption = 0x80000;
    static constexpr uint64_t kCommand = 0x100000;

    uint16_t alt = XCB_MOD_MASK_1;
    uint16_t super = XCB_MOD_MASK_4;
    uint16_t numLock = XCB_MOD_MASK_2;

    // Asks the server's modifier and keyboard mappings; the usual layout when it cannot tell.
    static ModifierMap read(Connection& connection);

    // Caps Lock and Num Lock carry no flag.
    uint64_t flags(uint16_t state) const;
    uint16_t state(uint64_t flags) const;
    // What the keyboard calls the key behind a flag ("Super" for kCommand); empty for
    // anything but one of the four flags.
    static QString name(uint64_t flag);
    // The lock combinations a passive grab must be repeated for, so it holds whatever locks are on.
    QList<uint16_t> lockVariants() const;

    friend bool operator==(const ModifierMap&, const ModifierMap&) = default;
};

} // namespace platform::x11
