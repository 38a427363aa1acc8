/*
 * Checks which keys the tap claims from the simulated host as its state changes: idle, in a
 * session, searching, recording or switched off. Each test drives the tap through the keyboard or
 * its setters and then reads the claim back from the host. The later tests let another program
 * hold a chord, so that a claim is refused, and count how often that is logged.
 */
#include "HotkeyTapFixture.h"

using platform::KeyChord;
using platform::KeyClaim;

// The keys the taps claim from the desktop in each state, so that a desktop which
// hands keys to a tap only when claimed still brings every key the taps act on.
class HotkeyTapClaimTest : public HotkeyTapFixture {
protected:
    void SetUp() override { start(); }

    KeyClaim claim()
    {
        // Pending work runs first, so that the claim read here reflects the latest change of
        // state.
        settle();
        const auto keyTap = host.chain(platform::TapLocation::annotatedSession).value(0);
        // A tap without a recorded claim counts as claiming every key, with no chords listed.
        return host.claimOf(keyTap).value_or(KeyClaim{{}, true});
    }
    // How often a refused claim was logged.
    qsizetype refusals()
    {
        settle();
        return log().messages("tap").count(QStringLiteral("keys could not be claimed: another program holds a "
                                                          "shortcut or the keyboard; trying again at the next change"));
    }
};

namespace {
const QList<KeyChord> commandTabChords{{HotkeyTapKey::tab, commandFlag}, {HotkeyTapKey::tab, commandFlag | shiftFlag}};
}

TEST_F(HotkeyTapClaimTest, IdleTheLiveBindingsAndTheirShiftFormsAreClaimed)
{
    EXPECT_EQ(claim(), (KeyClaim{commandTabChords, false}));

    // The disabled Control-Tab and the Shift-only binding are not live and add nothing. Option-Tab
    // brings its Shift form along for going backward, while the Space binding adds just its own
    // chord.
    useBindings({tabBinding(optionFlag), tabBinding(controlFlag, false), tabBinding(shiftFlag),
                 HotkeyTap::Binding{Key::space, controlFlag | shiftFlag, QStringLiteral("Space"), true}});
    EXPECT_EQ(claim(), (KeyClaim{{{Key::tab, optionFlag},
                                  {Key::tab, optionFlag | shiftFlag},
                                  {Key::space, controlFlag | shiftFlag}},
                                 false}));
}

TEST_F(HotkeyTapClaimTest, ASessionClaimsEveryKeyUntilItEnds)
{
    keyboard.hold(commandFlag);
    keyboard.press(Key::tab);
    EXPECT_TRUE(claim().everyKey);
    keyboard.release(Key::tab);
    // Lifting the modifier ends the session, and the claim shrinks back to the bindings.
    keyboard.lift(commandFlag);
    EXPECT_EQ(claim(), (KeyClaim{commandTabChords, false}));

    openSession();
    tap->setActive(false, 2);
    EXPECT_EQ(claim(), (KeyClaim{commandTabChords, false})) << "the controller ended the session";

    openSession();
    keyboard.press(Key::escape);
    EXPECT_FALSE(claim().everyKey) << "Escape ended the session";

    openSession();
    tap->setEnabled(false);
    EXPECT_EQ(claim(), KeyClaim{}) << "with monitoring off nothing is claimed";
}

TEST_F(HotkeyTapClaimTest, ASearchClaimsEveryKeyUntilItsFieldHasThemThenTheBindingsAndCommandKeys)
{
    openSession();
    // During a search the chords are the two for Command-Tab followed by Command with each of six
    // letter keys.
    QList<KeyChord> chords = commandTabChords;
    for (int64_t key : {Key::w, Key::m, Key::h, Key::q, Key::t, Key::p})
        chords.append({key, commandFlag});
    // Every key stays claimed until the field reports that it has the keyboard, since keys typed
    // in between still have to reach the tap.
    tap->setSearching(true);
    EXPECT_EQ(claim(), (KeyClaim{chords, true})) << "the field does not have the keys yet";
    tap->searchFieldTookKeys();
    EXPECT_EQ(claim(), (KeyClaim{chords, false}));

    tap->setSearching(true);
    EXPECT_TRUE(claim().everyKey) << "a new search waits for its own field";
    tap->searchFieldTookKeys();
    tap->setSearching(false);
    EXPECT_TRUE(claim().everyKey) << "leaving the search";
    // With no search running this call must not release the keys, or the session would lose them.
    tap->searchFieldTookKeys();
    EXPECT_TRUE(claim().everyKey) << "a field without a search takes nothing from the session";
}

TEST_F(HotkeyTapClaimTest, RecordingClaimsEveryKeyEvenWithMonitoringOff)
{
    tap->setEnabled(false);
    // With monitoring off the bindings are not claimed, so the chord list is empty while every key
    // is taken for the recording.
    tap->recordShortcut([](std::optional<HotkeyTap::Binding>) {});
    EXPECT_EQ(claim(), (KeyClaim{{}, true}));
    // An empty callback ends the recording.
    tap->recordShortcut({});
    EXPECT_EQ(claim(), KeyClaim{});
}

TEST_F(HotkeyTapClaimTest, AChordAnotherProgramHoldsMakesTheStartFail)
{
    host.setHeldElsewhere({Key::tab, commandFlag}, true);
    // Both chains already hold the fixture's own taps, so the failed start is checked against
    // these copies and not against empty lists.
    const auto keyTaps = host.chain(platform::TapLocation::annotatedSession);
    const auto arrowTaps = host.chain(platform::TapLocation::hid);
    auto second = std::make_shared<HotkeyTap>();

    EXPECT_FALSE(second->start("annotated"));
    EXPECT_EQ(host.chain(platform::TapLocation::annotatedSession), keyTaps) << "the failed start left no tap";
    EXPECT_EQ(host.chain(platform::TapLocation::hid), arrowTaps);
    // Trust is reported as true, which tells this failure from one caused by missing permission.
    EXPECT_EQ(log().messages("tap").last(), "key monitoring could not start (annotated); accessibility trusted: true");

    host.setHeldElsewhere({Key::tab, commandFlag}, false);
    EXPECT_TRUE(second->start("annotated"));
}

TEST_F(HotkeyTapClaimTest, ALaterRefusedClaimIsLoggedOnceAndTriedAgainAtTheNextChange)
{
    host.setHeldElsewhere({Key::tab, optionFlag}, true);
    useBindings({tabBinding(optionFlag)});
    EXPECT_EQ(refusals(), 1);
    // The changed list makes the tap claim again, but Option-Tab is still in it and still refused.
    useBindings({tabBinding(optionFlag), tabBinding(controlFlag)});
    EXPECT_EQ(refusals(), 1) << "still refused: not logged again";

    host.setHeldElsewhere({Key::tab, optionFlag}, false);
    // A claim that succeeds ends the run of refusals, so the next refusal is logged afresh.
    useBindings({tabBinding(optionFlag)});
    EXPECT_EQ(claim(), (KeyClaim{{{Key::tab, optionFlag}, {Key::tab, optionFlag | shiftFlag}}, false}));
    EXPECT_EQ(refusals(), 1);
    host.setHeldElsewhere({Key::tab, optionFlag}, true);
    useBindings({tabBinding(optionFlag), tabBinding(controlFlag)});
    EXPECT_EQ(refusals(), 2) << "a new refusal after a success is logged";
}

TEST_F(HotkeyTapClaimTest, ARefusalAfterAKeyboardMapChangeIsLoggedOnceLikeAnyOther)
{
    host.changeKeymap();
    EXPECT_EQ(refusals(), 0);
    // Holding the chord elsewhere is not noticed by itself; the tap finds out when the keyboard
    // map change makes it claim again.
    host.setHeldElsewhere({Key::tab, commandFlag}, true);
    host.changeKeymap();
    host.changeKeymap();
    EXPECT_EQ(refusals(), 1);
    // Setting the same bindings again is enough to repeat the claim.
    useBindings(tap->bindings());
    EXPECT_EQ(refusals(), 1) << "the claim made again is still refused";

    host.setHeldElsewhere({Key::tab, commandFlag}, false);
    useBindings(tap->bindings());
    EXPECT_EQ(refusals(), 1) << "held again";
    host.setHeldElsewhere({Key::tab, commandFlag}, true);
    host.changeKeymap();
    EXPECT_EQ(refusals(), 2) << "lost again after it was held";
}
