/*
 * Drives the tap through a simulated keyboard and checks two results: the verdict that each key
 * event gets back, and the actions the tap reports. A typical test opens a session by holding a
 * modifier and pressing a bound key, then watches how later keys, releases and switches act on it.
 * taken() hands over only what was reported since its last call, so calling it halfway splits a
 * test into separate stretches. The order of lifting a modifier, releasing a key and switching the
 * tap off matters throughout, because the session state carries over from one event to the next.
 */
#include "HotkeyTapFixture.h"

#include "windows/Log.h"

using platform::Verdict;

class HotkeyTapSessionTest : public HotkeyTapFixture {
protected:
    // Every test begins with a started tap. The table test below calls start() again for each of
    // its rows.
    void SetUp() override { start(); }
};

TEST_F(HotkeyTapSessionTest, CommandTabOpensStepsBackwardAndCommitsOnRelease)
{
    EXPECT_EQ(keyboard.hold(commandFlag), Verdict::pass);
    EXPECT_EQ(keyboard.press(Key::tab), Verdict::swallow);
    EXPECT_EQ(keyboard.release(Key::tab), Verdict::swallow);
    keyboard.hold(shiftFlag);
    EXPECT_EQ(keyboard.press(Key::tab), Verdict::swallow);
    EXPECT_EQ(keyboard.release(Key::tab), Verdict::swallow);
    keyboard.lift(shiftFlag);
    EXPECT_EQ(keyboard.lift(commandFlag), Verdict::pass);

    // The first argument of Action::tab is true for the Tab pressed with Shift, and the last is
    // the session number. It stays 1 for both because the second Tab steps inside the session that
    // the first one opened.
    EXPECT_EQ(taken(), (QList<Action>{Action::tab(false, true, 1), plain(Kind::tabUp), Action::tab(true, true, 1),
                                      plain(Kind::tabUp), plain(Kind::release)}));
    EXPECT_EQ(dispatcher().createdQueues().value("Pavrelle.EventTap"), platform::Qos::userInteractive);
}

TEST_F(HotkeyTapSessionTest, AutoRepeatsOfAHeldTabAreSwallowedWithoutActions)
{
    keyboard.hold(commandFlag);
    keyboard.press(Key::tab);
    // A repeat has to be swallowed like the press, or the application in front would receive a Tab
    // whose first press it never saw. No action is added, so the list holds just the one from the
    // press.
    EXPECT_EQ(keyboard.repeat(Key::tab), Verdict::swallow);
    EXPECT_EQ(keyboard.repeat(Key::tab), Verdict::swallow);
    EXPECT_EQ(taken(), QList<Action>{Action::tab(false, true, 1)});
}

TEST_F(HotkeyTapSessionTest, KeysHeldWithTheSessionModifiersActAndAreSwallowed)
{
    // One key pressed inside an open session: binding is the modifier of the Tab binding, held the
    // flags that are down with the key. An empty expected list means the key is swallowed but does
    // nothing.
    struct Case {
        uint64_t binding;
        uint64_t held;
        int64_t key;
        QList<Action> expected;
    };
    // An added modifier is not treated alike for all keys. Shift with T or F, and Control with T,
    // give no action, while W still closes the window with Control added to Option. Key 7 has no
    // action and is swallowed all the same.
    const QList<Case> cases{
        {commandFlag, commandFlag, Key::w, {plain(Kind::closeWindow)}},
        {optionFlag, optionFlag, Key::w, {plain(Kind::closeWindow)}},
        {commandFlag, commandFlag, Key::m, {plain(Kind::minimizeWindow)}},
        {commandFlag, commandFlag, Key::h, {plain(Kind::hideApp)}},
        {commandFlag, commandFlag, Key::q, {plain(Kind::quitApp)}},
        {commandFlag, commandFlag, Key::p, {plain(Kind::pin)}},
        {commandFlag, commandFlag, Key::t, {plain(Kind::newTab)}},
        {commandFlag, commandFlag | shiftFlag, Key::t, {}},
        {optionFlag, optionFlag, Key::t, {plain(Kind::newTab)}},
        {optionFlag, optionFlag | controlFlag, Key::t, {}},
        {optionFlag, optionFlag | controlFlag, Key::w, {plain(Kind::closeWindow)}},
        {commandFlag, commandFlag, 7, {}},
        {commandFlag, commandFlag, Key::left, {Action::move(-1)}},
        {commandFlag, commandFlag, Key::right, {Action::move(+1)}},
        {commandFlag, commandFlag, Key::up, {Action::moveRow(-1)}},
        {commandFlag, commandFlag, Key::down, {Action::moveRow(+1)}},
        {commandFlag, commandFlag, Key::returnKey, {plain(Kind::open)}},
        {commandFlag, commandFlag, Key::enter, {plain(Kind::open)}},
        {commandFlag, commandFlag, Key::deleteKey, {plain(Kind::back)}},
        {commandFlag, commandFlag, Key::f, {Action::search(std::nullopt)}},
        {commandFlag, commandFlag | shiftFlag, Key::f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " flags " << c.held);
        start();
        // The binding goes in before the session opens, so that the session runs on the modifier
        // of this row.
        useBindings({tabBinding(c.binding)});
        openSession();
        keyboard.hold(c.held);
        EXPECT_EQ(keyboard.press(c.key), Verdict::swallow);
        EXPECT_EQ(keyboard.release(c.key), Verdict::swallow);
        QList<Action> got = taken();
        // Arrow keys also report their release. Dropping it lets the table name only what the
        // press does.
        got.removeAll(plain(Kind::arrowUp));
        EXPECT_EQ(got, c.expected);
        // Lifting all modifiers can report an action of its own, so the list is emptied before the
        // next row.
        keyboard.lift(keyboard.flags());
        taken();
    }
}

TEST_F(HotkeyTapSessionTest, ArrowsAreServedAtTheHidLevelAndTheirRepeatsStopOnRelease)
{
    openSession();
    EXPECT_EQ(keyboard.press(Key::down), Verdict::swallow);
    EXPECT_EQ(keyboard.repeat(Key::down), Verdict::swallow);
    EXPECT_EQ(keyboard.release(Key::down), Verdict::swallow);
    // Three events give two actions: the repeat adds no second moveRow, and arrowUp tells the
    // receiver that the key is no longer held.
    EXPECT_EQ(taken(), (QList<Action>{Action::moveRow(+1), plain(Kind::arrowUp)}));
}

TEST_F(HotkeyTapSessionTest, EscapeCancelsAndEndsTheSessionAtOnce)
{
    openSession();
    EXPECT_EQ(keyboard.press(Key::escape), Verdict::swallow);
    // The session is already over here, so lifting Command adds no release. A release after the
    // cancel would ask for a commit of what was just cancelled.
    keyboard.lift(commandFlag);
    EXPECT_EQ(taken(), QList<Action>{plain(Kind::cancel)});
}

TEST_F(HotkeyTapSessionTest, KeysWithoutTheSessionModifiersAreSwallowedSilentlyWhileLatched)
{
    openSession();
    // Switching the search on and off again leaves the session latched: it no longer depends on
    // Command being held.
    tap->setSearching(true);
    tap->setSearching(false);
    keyboard.lift(commandFlag);
    EXPECT_EQ(keyboard.press(Key::w), Verdict::swallow);
    EXPECT_EQ(taken(), QList<Action>{}) << "latched: no release, and W alone does nothing";
}

TEST_F(HotkeyTapSessionTest, ASwallowedReleaseStaysSwallowedAfterTheSessionAndWithMonitoringOff)
{
    keyboard.hold(commandFlag);
    keyboard.press(Key::tab);
    // Tab is still down when the session ends and the tap is switched off. Its press was
    // swallowed, so its release must be too, or an application would get a key up without a key
    // down. This is why tabUp comes after release in the list.
    keyboard.lift(commandFlag);
    tap->setEnabled(false);
    EXPECT_EQ(keyboard.release(Key::tab), Verdict::swallow);
    EXPECT_EQ(taken(), (QList<Action>{Action::tab(false, true, 1), plain(Kind::release), plain(Kind::tabUp)}));
}

TEST_F(HotkeyTapSessionTest, AFreshPassedPressForgetsAReleaseThatNeverCame)
{
    keyboard.hold(commandFlag);
    keyboard.press(Key::tab);
    host.setKeyDown(Key::tab, false); // its release got lost
    keyboard.lift(commandFlag);
    taken();

    // With no session open, this press passes, and that must clear the memory of the swallowed
    // one. Otherwise the release below would be swallowed and the application would believe Tab is
    // still down.
    EXPECT_EQ(keyboard.press(Key::tab), Verdict::pass);
    EXPECT_EQ(keyboard.release(Key::tab), Verdict::pass);
    EXPECT_EQ(keyboard.press(Key::down), Verdict::pass);
    EXPECT_EQ(taken(), QList<Action>{});
}

TEST_F(HotkeyTapSessionTest, WithMonitoringOffBindingsPassUntouched)
{
    tap->setEnabled(false);
    keyboard.hold(commandFlag);
    EXPECT_EQ(keyboard.press(Key::tab), Verdict::pass);
    EXPECT_EQ(keyboard.release(Key::tab), Verdict::pass);
    EXPECT_EQ(taken(), QList<Action>{});
}

TEST_F(HotkeyTapSessionTest, SwitchingMonitoringOffEndsTheSession)
{
    openSession();
    // Switching straight back on does not revive the session, so lifting Command reports nothing.
    tap->setEnabled(false);
    tap->setEnabled(true);
    keyboard.lift(commandFlag);
    EXPECT_EQ(taken(), QList<Action>{});
}

TEST_F(HotkeyTapSessionTest, ABindingOnAnotherKeyIsCaughtAtTheHidLevelAndStepsTheListWhenSpace)
{
    useBindings({HotkeyTap::Binding{Key::space, controlFlag, QStringLiteral("Space"), true}});
    // The probe listens for key downs at the session level, which an event reaches only after the
    // hid level let it pass. An empty list therefore proves that the press was swallowed at the
    // hid level.
    QStringList sessionLevel;
    const auto probe = host.create(platform::TapLocation::session, platform::eventMaskBit(platform::EventType::keyDown),
                                   dispatcher().thread("probe", platform::Qos::utility),
                                   [&](const platform::KeyEvent&) {
                                       sessionLevel << "seen";
                                       return Verdict::pass;
                                   });
    host.enable(*probe, true);

    keyboard.hold(controlFlag);
    EXPECT_EQ(keyboard.press(Key::space), Verdict::swallow);
    EXPECT_TRUE(sessionLevel.isEmpty()) << "the opening press never reaches the session level";
    EXPECT_EQ(keyboard.release(Key::space), Verdict::swallow);
    EXPECT_EQ(keyboard.press(Key::space), Verdict::swallow);
    EXPECT_EQ(keyboard.release(Key::space), Verdict::swallow);
    // The first Space opens the session and gives a tab action; the second finds it open and gives
    // spaceRow. Both releases are reported as arrowUp.
    EXPECT_EQ(taken(), (QList<Action>{Action::tab(false, false, 1), plain(Kind::arrowUp), plain(Kind::spaceRow),
                                      plain(Kind::arrowUp)}));
}

TEST_F(HotkeyTapSessionTest, MousePressesPassAndAreReportedOnlyDuringAnActiveSession)
{
    EXPECT_EQ(keyboard.click({10, 20}), Verdict::pass);
    openSession();
    EXPECT_EQ(keyboard.click({30, 40}), Verdict::pass);
    tap->setEnabled(false);
    EXPECT_EQ(keyboard.click({50, 60}), Verdict::pass);
    // Three clicks were made, but only the one at 30, 40 fell inside the session. The first came
    // before it opened, and the last after setEnabled(false) had ended it.
    EXPECT_EQ(taken(), QList<Action>{Action::mouseDown({30, 40})});
}

TEST_F(HotkeyTapSessionTest, AnEndForAnOlderSessionLeavesTheNewOneOpen)
{
    keyboard.hold(commandFlag);
    keyboard.press(Key::tab);
    keyboard.release(Key::tab);
    keyboard.lift(commandFlag);
    keyboard.hold(commandFlag);
    keyboard.press(Key::tab);
    keyboard.release(Key::tab);
    EXPECT_EQ(taken(), (QList<Action>{Action::tab(false, true, 1), plain(Kind::tabUp), plain(Kind::release),
                                      Action::tab(false, true, 2), plain(Kind::tabUp)}));

    // Session 2 is open now, so an end that names 1 must be ignored. If it were obeyed, lifting
    // Command would no longer report the release expected below.
    tap->setActive(false, 1); // the controller ending the first session late
    keyboard.lift(commandFlag);
    EXPECT_EQ(taken(), QList<Action>{plain(Kind::release)});

    keyboard.hold(commandFlag);
    keyboard.press(Key::tab);
    tap->setActive(false, 3);
    keyboard.lift(commandFlag);
    EXPECT_EQ(taken(), QList<Action>{Action::tab(false, true, 3)}) << "the current number ends it";
}

TEST_F(HotkeyTapSessionTest, ReleaseCommitsOnlyOnceTheTapsReadTheModifierGoingUpAndNeverWhenHeldOpenOrSearching)
{
    openSession();
    EXPECT_FALSE(tap->shouldCommitOnRelease());
    // This changes the modifier state of the host without sending an event, so the taps have not
    // read the release yet. Only lift() sends it through them.
    host.setCurrentFlags(0);
    EXPECT_FALSE(tap->shouldCommitOnRelease()) << "the keys typed before the release are not read yet";
    keyboard.lift(commandFlag);
    EXPECT_TRUE(tap->shouldCommitOnRelease());

    // Super+F and the release of Super, read by the taps before the controller saw the Tab.
    host.setCurrentFlags(commandFlag);
    openSession();
    keyboard.press(Key::f);
    keyboard.release(Key::f);
    keyboard.lift(commandFlag);
    host.setCurrentFlags(0);
    EXPECT_FALSE(tap->shouldCommitOnRelease()) << "the search the taps began keeps the session";
    tap->setSearching(false);

    tap->setKeepOpen(true);
    EXPECT_FALSE(tap->shouldCommitOnRelease());
}

TEST_F(HotkeyTapSessionTest, EachNewSessionPutsAFreshPriorityTapAtTheHeadOfTheHidChain)
{
    // The chain holds one tap before and after, but with a different id: the new tap replaces the
    // old one instead of joining it.
    const auto before = host.chain(platform::TapLocation::hid);
    ASSERT_EQ(before.size(), 1);
    openSession();
    const auto after = host.chain(platform::TapLocation::hid);
    ASSERT_EQ(after.size(), 1);
    EXPECT_NE(after.first(), before.first());
    EXPECT_TRUE(host.isEnabled(after.first()));

    keyboard.lift(commandFlag);
    // With both locations refused, no replacement can be made at either. The chain must then keep
    // the tap it had, so that arrow keys are still served.
    host.setRefused(platform::TapLocation::hid, true);
    host.setRefused(platform::TapLocation::session, true);
    openSession();
    EXPECT_EQ(host.chain(platform::TapLocation::hid), after) << "a failed re-creation keeps the old tap";
    EXPECT_EQ(log().messages("tap").last(), "arrow priority tap could not be created");
}

TEST_F(HotkeyTapSessionTest, DisabledTapsAreEnabledAgainAndCounted)
{
    const auto keyTap = host.chain(platform::TapLocation::annotatedSession).first();
    const auto arrowTap = host.chain(platform::TapLocation::hid).first();
    // A disabled tap gets no key events, so the shortcuts would go dead if it were not switched on
    // again. Two taps and two reasons make four messages, each counted once.
    host.disable(keyTap, platform::EventType::tapDisabledByTimeout);
    host.disable(keyTap, platform::EventType::tapDisabledByUserInput);
    host.disable(arrowTap, platform::EventType::tapDisabledByTimeout);
    host.disable(arrowTap, platform::EventType::tapDisabledByUserInput);

    EXPECT_TRUE(host.isEnabled(keyTap));
    EXPECT_TRUE(host.isEnabled(arrowTap));
    const auto counts = Log::counts();
    for (const char* message : {"key tap re-enabled after timeout", "key tap re-enabled after user input",
                                "arrow tap re-enabled after timeout", "arrow tap re-enabled after user input"})
        EXPECT_EQ(counts.value(message), 1) << message;
}
