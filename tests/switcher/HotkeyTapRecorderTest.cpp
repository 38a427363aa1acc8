/*
 * Checks the recording of a new shortcut, and how a tap starts, fails to start and drops actions.
 * The recorder tests begin with a running tap that is already recording, and each report lands in
 * `recorded`. The start tests share the fixture but make their own taps, so they can choose the
 * location and what the host refuses.
 */
#include "HotkeyTapFixture.h"

#include "windows/Log.h"

using platform::Verdict;

class HotkeyTapRecorderTest : public HotkeyTapFixture {
protected:
    void SetUp() override
    {
        start();
        tap->recordShortcut([this](std::optional<HotkeyTap::Binding> binding) {
            EXPECT_TRUE(dispatcher().isMainThread());
            recorded << binding;
        });
    }

    QList<std::optional<HotkeyTap::Binding>> recorded;
};

TEST_F(HotkeyTapRecorderTest, PressesWithControlOptionOrCommandBecomeBindings)
{
    struct Case {
        uint64_t held;
        int64_t key;
        QString characters;
        HotkeyTap::Binding expected;
    };
    // 0xC0000 is Control 0x40000 plus Option 0x80000, and 0x120000 is Command plus Shift. Letters
    // are named in upper case; a key with no characters, or with a control character such as \x18,
    // is named by its code.
    const QList<Case> cases{
        {controlFlag | optionFlag, Key::space, " ", {Key::space, 0xC0000, "Space", true}},
        {commandFlag, 0, "a", {0, commandFlag, "A", true}},
        {commandFlag | shiftFlag, Key::down, "", {Key::down, 0x120000, "↓", true}},
        {optionFlag, 96, "", {96, optionFlag, "Key 96", true}},
        {controlFlag, 7, "\x18", {7, controlFlag, "Key 7", true}},
    };
    for (const Case& c : cases) {
        keyboard.hold(c.held | 0x100); // a device bit the binding must not keep
        EXPECT_EQ(keyboard.press(c.key, c.characters), Verdict::swallow);
        // The repeat is swallowed like the press but must not report the binding a second time,
        // which the one-element list below checks.
        EXPECT_EQ(keyboard.repeat(c.key), Verdict::swallow);
        EXPECT_EQ(keyboard.release(c.key), Verdict::swallow);
        // Lifts the device bit along with the modifiers, so the next case starts with nothing
        // held.
        keyboard.lift(keyboard.flags());
        settle();
        EXPECT_EQ(recorded, QList<std::optional<HotkeyTap::Binding>>{c.expected}) << c.key;
        recorded.clear();
    }
    QList<Action> got = taken();
    got.removeAll(plain(Kind::arrowUp)); // the arrow's release, harmless without a session
    EXPECT_EQ(got, QList<Action>{}) << "recording opens no session";
}

TEST_F(HotkeyTapRecorderTest, EscapeReportsNothingAndShiftAlonePassesOn)
{
    EXPECT_EQ(keyboard.press(Key::escape), Verdict::swallow);
    EXPECT_EQ(keyboard.release(Key::escape), Verdict::swallow);
    keyboard.hold(shiftFlag);
    // Shift alone does not make a shortcut, so the key goes on to the program and nothing is
    // reported; the single empty entry below is from Escape.
    EXPECT_EQ(keyboard.press(0), Verdict::pass);
    EXPECT_EQ(keyboard.release(0), Verdict::pass);
    settle();
    EXPECT_EQ(recorded, QList<std::optional<HotkeyTap::Binding>>{std::nullopt});
}

TEST_F(HotkeyTapRecorderTest, RecordingWorksWithMonitoringOffAndStopsWhenRemoved)
{
    tap->setEnabled(false);
    keyboard.hold(commandFlag);
    EXPECT_EQ(keyboard.press(Key::tab), Verdict::swallow);
    keyboard.release(Key::tab);
    // Recording ends while Command is still held, so the next Tab is an ordinary shortcut press
    // and opens a session.
    tap->recordShortcut({});
    tap->setEnabled(true);
    EXPECT_EQ(keyboard.press(Key::tab), Verdict::swallow);
    settle();
    const HotkeyTap::Binding commandTab{Key::tab, commandFlag, "Tab", true};
    EXPECT_EQ(recorded, QList<std::optional<HotkeyTap::Binding>>{commandTab});
    EXPECT_EQ(taken(), QList<Action>{Action::tab(false, true, 1)}) << "the shortcut works again";
}

// Without a `SetUp` here the fixture's own `tap` stays null.
class HotkeyTapStartTest : public HotkeyTapFixture {};

TEST_F(HotkeyTapStartTest, StartsOnceAtTheNamedLocation)
{
    struct Case {
        QString name;
        platform::TapLocation location;
    };
    // An unknown name starts at the annotated location but is still reported by `locationName` as
    // it was given.
    for (const Case& c : QList<Case>{{"annotated", platform::TapLocation::annotatedSession},
                                     {"session", platform::TapLocation::session},
                                     {"hid", platform::TapLocation::hid},
                                     {"elsewhere", platform::TapLocation::annotatedSession}}) {
        // A new host for each case starts with empty chains, so the counts below belong to this
        // tap alone.
        platform::sim::SimTapHost fresh;
        platform::TapHost::install(&fresh);
        auto tap = std::make_shared<HotkeyTap>();
        EXPECT_FALSE(tap->isRunning());
        ASSERT_TRUE(tap->start(c.name));
        EXPECT_TRUE(tap->isRunning());
        EXPECT_EQ(tap->locationName(), c.name);
        // The tap for the arrow keys sits at the hid location in each case. When the key tap is
        // started there too, that chain holds two; otherwise each of the two chains holds one.
        EXPECT_EQ(fresh.chain(c.location).size(), c.location == platform::TapLocation::hid ? 2 : 1) << qPrintable(c.name);
        EXPECT_EQ(fresh.chain(platform::TapLocation::hid).size(), c.location == platform::TapLocation::hid ? 2 : 1);
        EXPECT_EQ(log().messages("tap").last(), "key monitoring started (" + c.name + ")");

        EXPECT_TRUE(tap->start("session"));
        EXPECT_EQ(tap->locationName(), c.name) << "a second start changes nothing";
        // The second start asked for "session", so a tap found there must come from the case
        // itself.
        EXPECT_EQ(fresh.chain(platform::TapLocation::session).size(), c.location == platform::TapLocation::session);
        // Dropped and settled while the host of this round still exists.
        tap.reset();
        settle();
    }
    // The last host of the loop is gone by now, so the fixture's host has to be put back.
    platform::TapHost::install(&host);
}

TEST_F(HotkeyTapStartTest, AFailedStartLeavesNothingAndMayBeTriedAgain)
{
    host.setTrusted(false);
    auto tap = std::make_shared<HotkeyTap>();
    EXPECT_FALSE(tap->start("annotated"));
    EXPECT_FALSE(tap->isRunning());
    EXPECT_EQ(tap->locationName(), "");
    EXPECT_EQ(log().messages("tap").last(), "key monitoring could not start (annotated); accessibility trusted: false");

    host.setTrusted(true);
    // With both places refused the arrow tap has nowhere to go, and the key tap that was already
    // made must be removed again.
    host.setRefused(platform::TapLocation::hid, true);
    host.setRefused(platform::TapLocation::session, true);
    EXPECT_FALSE(tap->start("annotated"));
    EXPECT_TRUE(host.chain(platform::TapLocation::annotatedSession).isEmpty()) << "the key tap went with the failure";
    EXPECT_EQ(log().messages("tap").last(), "key monitoring could not start (annotated); accessibility trusted: true");

    host.setRefused(platform::TapLocation::session, false);
    EXPECT_TRUE(tap->start("annotated"));
    EXPECT_EQ(host.chain(platform::TapLocation::session).size(), 1) << "the arrow tap falls back to the session head";
    // Counted once for each trusted attempt, the failed one and this one; the untrusted start did
    // not get that far.
    EXPECT_EQ(Log::counts().value("HID arrow tap unavailable; using session head"), 2);
}

TEST_F(HotkeyTapRecorderTest, AReleaseLostWhileRecordingDoesNotSwallowTheNextOne)
{
    keyboard.hold(commandFlag);
    keyboard.press(Key::down);
    // The swallowed press is left without a release. The tap must not keep waiting for it, or it
    // would swallow the release of the later press that was passed on.
    host.setKeyDown(Key::down, false); // its release got lost
    keyboard.lift(commandFlag);
    tap->recordShortcut({});

    EXPECT_EQ(keyboard.press(Key::down), Verdict::pass);
    EXPECT_EQ(keyboard.release(Key::down), Verdict::pass);
    EXPECT_EQ(taken(), QList<Action>{});
}

TEST_F(HotkeyTapRecorderTest, ActionsWithoutAHandlerAreDropped)
{
    tap->handler = nullptr;
    keyboard.hold(commandFlag);
    tap->recordShortcut({});
    keyboard.press(Key::tab);
    // Delivers the action while there is no handler. The handler set afterwards must find nothing
    // waiting for it.
    settle();
    tap->handler = [this](const Action& action) { actions << action; };
    EXPECT_EQ(taken(), QList<Action>{});
}
