/*
 * Feeds OptionTap a series of modifier flags and checks whether the last change counts as Option
 * tapped alone. It fires when the flags drop to 0 after Option was down with no other modifier,
 * during an active session that is held open.
 */
#include "switcher/OptionTap.h"

#include "platform/keytaps/KeyEvent.h"

#include <QList>

#include <gtest/gtest.h>

using namespace platform::ModifierFlag;

TEST(OptionTap, FiresOnlyForOptionAloneDuringASessionHeldOpen)
{
    struct Case {
        const char* name;
        QList<uint64_t> flags;
        bool active;
        bool keepsOpen;
        bool fires;
    };
    const QList<Case> cases{
        {"press and release", {option, 0}, true, true, true},
        {"held down twice", {option, option, 0}, true, true, true},
        {"another modifier joined", {option, option | shift, option, 0}, true, true, false},
        {"together with Command", {option | command, 0}, true, true, false},
        {"no session", {option, 0}, false, true, false},
        {"not kept open", {option, 0}, true, false, false},
        {"release without press", {0}, true, true, false},
    };
    for (const Case& c : cases) {
        OptionTap tap;
        bool fired = false;
        // Only the last answer is kept: with option then 0, the press arms the tap and the 0 fires
        // it.
        for (uint64_t flags : c.flags)
            fired = tap.flagsChanged(flags, c.active, c.keepsOpen);
        EXPECT_EQ(fired, c.fires) << c.name;
        EXPECT_FALSE(tap.held) << c.name;
    }
}
