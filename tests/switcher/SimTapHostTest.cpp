/*
 * Fixes the behaviour of the simulated tap host that the hotkey tests run on. An event walks the
 * tap locations until a tap swallows it, while the host tracks keys and modifiers whatever the
 * verdict. Callbacks note their name together with the label of the queue they run on, so one list
 * proves both the order and the thread.
 */
#include "support/SimKeyboard.h"
#include "support/TestEnvironment.h"

#include <QStringList>

using platform::EventType;
using platform::KeyEvent;
using platform::TapLocation;
using platform::Verdict;
using platform::eventMaskBit;

namespace {
// Modifier changes are not in this mask, so a test that needs them adds flagsChanged itself.
constexpr platform::EventMask keys = eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::keyUp);
}

class SimTapHostTest : public TestEnvironment {
protected:
    platform::TapId add(TapLocation location, const QString& name, Verdict verdict, platform::EventMask mask = keys)
    {
        // name and verdict are captured by value because the callback runs after add() has
        // returned.
        const auto id = host.create(location, mask, thread, [=, this](const KeyEvent& event) {
            seen << name + "@" + dispatcher().currentLabel();
            return verdict;
        });
        EXPECT_TRUE(id);
        host.enable(*id, true);
        return *id;
    }

    platform::sim::SimTapHost host;
    SimKeyboard keyboard{host};
    std::shared_ptr<platform::RunLoopThread> thread =
        dispatcher().thread("Pavrelle.EventTap", platform::Qos::userInteractive);
    QStringList seen;
};

TEST_F(SimTapHostTest, EventsWalkHidThenSessionThenAnnotatedNewestFirstOnTheTapThread)
{
    add(TapLocation::annotatedSession, "annotated", Verdict::pass);
    add(TapLocation::session, "session-old", Verdict::pass);
    add(TapLocation::session, "session-new", Verdict::pass);
    add(TapLocation::hid, "hid", Verdict::pass);

    EXPECT_EQ(keyboard.press(48), Verdict::pass);
    EXPECT_EQ(seen, (QStringList{"hid@Pavrelle.EventTap", "session-new@Pavrelle.EventTap",
                                 "session-old@Pavrelle.EventTap", "annotated@Pavrelle.EventTap"}));
}

TEST_F(SimTapHostTest, ASwallowEndsTheWalkAndMasksAndSwitchedOffTapsAreSkipped)
{
    add(TapLocation::annotatedSession, "annotated", Verdict::pass);
    add(TapLocation::session, "swallower", Verdict::swallow);
    // Both hid taps would swallow the press before the session level if they got it. One is
    // switched off and the other listens only for modifier changes, so the press reaches the
    // swallower, and the annotated tap never sees it.
    const auto off = add(TapLocation::hid, "off", Verdict::swallow);
    add(TapLocation::hid, "flags-only", Verdict::swallow, eventMaskBit(EventType::flagsChanged));
    host.enable(off, false);

    EXPECT_EQ(keyboard.press(48), Verdict::swallow);
    EXPECT_EQ(seen, QStringList{"swallower@Pavrelle.EventTap"});
}

TEST_F(SimTapHostTest, HardwareStateFollowsEventsWhateverTheTapsSay)
{
    // This tap swallows modifier changes as well as keys, yet the host still reports Command and
    // key 48 as down.
    add(TapLocation::hid, "swallower", Verdict::swallow, keys | eventMaskBit(EventType::flagsChanged));
    keyboard.hold(platform::ModifierFlag::command);
    keyboard.press(48);
    EXPECT_EQ(host.currentFlags(), platform::ModifierFlag::command);
    EXPECT_TRUE(host.isKeyDown(48));
    keyboard.release(48);
    EXPECT_FALSE(host.isKeyDown(48));
}

TEST_F(SimTapHostTest, ADisabledTapIsToldAndGetsNoEventsUntilEnabledAgain)
{
    QList<EventType> notices;
    const auto id = *host.create(TapLocation::session, keys, thread, [&](const KeyEvent& event) {
        notices << event.type;
        return Verdict::swallow;
    });
    host.enable(id, true);

    // The notice arrives although the mask names only key events. While the tap is off the press
    // passes; after enable() the same tap swallows it.
    host.disable(id, EventType::tapDisabledByTimeout);
    EXPECT_EQ(notices, QList<EventType>{EventType::tapDisabledByTimeout});
    EXPECT_EQ(keyboard.press(48), Verdict::pass);
    host.enable(id, true);
    EXPECT_EQ(keyboard.press(48), Verdict::swallow);
}

TEST_F(SimTapHostTest, AKeymapChangeTellsTheSwitchedOnClaimantsWhenAChordIsHeldElsewhere)
{
    const platform::KeyChord commandTab{48, platform::ModifierFlag::command};
    // A mask of 0 asks for no key events, so whatever these taps record comes from the keymap
    // change.
    const auto claimant = add(TapLocation::session, "claimant", Verdict::pass, 0);
    const auto switchedOff = add(TapLocation::session, "switched-off", Verdict::pass, 0);
    add(TapLocation::hid, "claims-nothing", Verdict::pass, 0);
    host.claim(claimant, {{commandTab}, false});
    host.claim(switchedOff, {{commandTab}, false});
    host.enable(switchedOff, false);

    host.changeKeymap();
    EXPECT_EQ(seen, QStringList{}) << "every chord is free";
    // A tap is told only if it is switched on and claims a chord that is held elsewhere. Of the
    // three, one is off and one claims nothing, which leaves a single entry.
    host.setHeldElsewhere(commandTab, true);
    host.changeKeymap();
    EXPECT_EQ(seen, QStringList{"claimant@Pavrelle.EventTap"});
}

TEST_F(SimTapHostTest, RefusedLocationsAndAMissingPermissionMakeNoTap)
{
    // A refusal affects one location only, so the session level still works. Without the
    // permission that level yields no tap either.
    host.setRefused(TapLocation::hid, true);
    EXPECT_FALSE(host.create(TapLocation::hid, keys, thread, {}));
    EXPECT_TRUE(host.create(TapLocation::session, keys, thread, {}));
    host.setTrusted(false);
    EXPECT_FALSE(host.create(TapLocation::session, keys, thread, {}));
}

TEST_F(SimTapHostTest, ARemovedTapLeavesItsChain)
{
    // The tap would swallow the press, so a pass at the end shows that it no longer takes part.
    const auto id = add(TapLocation::session, "gone", Verdict::swallow);
    host.remove(id);
    EXPECT_TRUE(host.chain(TapLocation::session).isEmpty());
    EXPECT_EQ(keyboard.press(48), Verdict::pass);
}
