/*
 * Drives the X11 event tap with real key and button input on a virtual desktop and checks both
 * ends of the path. Input typed through desktop() meets the tap's claims first: what the tap hears
 * is read from recorder_, what the focused window hears from receiver_. A test starts a tap with a
 * fixed verdict and a claim, types, waits for the expected events, and then checks what must not
 * have come. Since absence cannot be waited for, a later key serves as the end marker. A separate
 * connection plays the other client that grabs keys or changes the server's keyboard settings.
 */
#include "desktop/support/KeyDesktopTest.h"
#include "desktopdriver/VirtualKeys.h"
#include "desktop/support/TapRecorder.h"
#include "desktop/support/TestRunLoop.h"

#include "platform/x11/X11TapHost.h"
#include "platform/x11/XcbXkb.h"
#include "platform/x11/XkbSetup.h"

#include <xcb/xtest.h>

using platform::EventType;
using platform::KeyChord;
using platform::KeyClaim;
using platform::KeyEvent;
using platform::TapLocation;
using platform::Verdict;
using platform::x11::X11TapHost;
using platform::x11::XReply;
namespace Flag = platform::ModifierFlag;

namespace {

// Left mouse down, key down, key up, flags changed.
constexpr platform::EventMask kKeyMask = 0x1C02;

using namespace VirtualKeys;


// Press and release of Tab are swallowed together, so the window gets no half of the pair;
// modifier changes pass.
Verdict swallowTab(const KeyEvent& event)
{
    return event.key == kTab && event.type != EventType::flagsChanged ? Verdict::swallow : Verdict::pass;
}
Verdict passAll(const KeyEvent&) { return Verdict::pass; }
Verdict swallowAll(const KeyEvent&) { return Verdict::swallow; }

// Rows of the modifier map: Shift, Lock, Control, then Mod1 to Mod5.
constexpr int kMod3Row = 5, kMod4Row = 6;

// Swaps two rows of the server's modifier map, as a keyboard settings tool would.
bool swapModifierRows(platform::x11::Connection& connection, int first, int second)
{
    xcb_connection_t* c = connection.xcb();
    // Swaps by reading the whole map, exchanging two rows in the reply's own memory and sending it
    // all back. The other rows go back as they were, because the request replaces the complete
    // map.
    XReply<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!map)
        return false;
    const int perRow = map->keycodes_per_modifier;
    xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
    // The map is one flat array, perRow keycodes to a row. With perRow 4, rows 5 and 6 are codes
    // 20 to 23 and 24 to 27.
    std::swap_ranges(codes + first * perRow, codes + (first + 1) * perRow, codes + second * perRow);
    // The server can answer and still refuse, for example as busy while an affected modifier key
    // is down, so the status counts as well as the reply. Call this with the modifiers released.
    XReply<xcb_set_modifier_mapping_reply_t> set(
        xcb_set_modifier_mapping_reply(c, xcb_set_modifier_mapping(c, uint8_t(perRow), codes), nullptr));
    return set && set->status == XCB_MAPPING_STATUS_SUCCESS;
}

// Sets the server's key-repeat delay and interval, as a keyboard settings tool would.
bool setKeyRepeat(platform::x11::Connection& connection, uint16_t delayMs, uint16_t intervalMs)
{
    // XKB has to be negotiated on a connection before its other requests may be used there.
    if (!platform::x11::XkbSetup::useExtension(connection))
        return false;
    const uint8_t perKeyRepeat[32] = {};
    xcb_connection_t* c = connection.xcb();
    // The checked request waits for the server's verdict, so the new rate is in force on return
    // and no error means success. The change mask names just the repeat-keys control; the zeroed
    // per-key table is there to fill the argument and is not applied.
    XReply<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_xkb_set_controls_checked(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        XCB_XKB_BOOL_CTRL_REPEAT_KEYS, delayMs, intervalMs, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 0, perKeyRepeat)));
    return !error;
}

// An X key grab matches an exact set of modifiers, so the chord with Shift needs its own entry.
// The closing false leaves the rest of the keyboard alone; true claims all of it.
const KeyClaim commandTab{{KeyChord{kTab, Flag::command}, KeyChord{kTab, Flag::command | Flag::shift}}, false};

} // namespace

// Holds one host, and a tap once startTap has run. The recorder and the run loop are handed to the
// host, so they have to outlive it.
class X11TapHostTest : public KeyDesktopTest {
protected:
    void SetUp() override
    {
        KeyDesktopTest::SetUp();
        // A fatal assertion in the base only leaves the base's own SetUp; without this check the
        // host would be built on a desktop that may not have started.
        if (HasFatalFailure())
            return;
        host_ = std::make_unique<X11TapHost>(desktop().display());
    }
    void TearDown() override
    {
        // The host goes first because its tap calls into the recorder and uses the run loop. All
        // three go before the base tears the desktop down, which member destructors would be too
        // late for.
        host_.reset();
        runLoop_.reset();
        recorder_.reset();
        KeyDesktopTest::TearDown();
    }

    // A tap at the session end of the path that answers with `decide`, holding `claim`.
    bool startTap(TapRecorder::Decide decide, const KeyClaim& claim)
    {
        // The recorder must exist before the tap, which is created with its callback.
        recorder_ = std::make_unique<TapRecorder>(std::move(decide));
        tap_ = host_->create(TapLocation::annotatedSession, kKeyMask, runLoop_, recorder_->callback());
        if (!tap_)
            return false;
        host_->enable(*tap_, true);
        // False here means the claim failed, yet tap_ stays set and enabled, so a test can go on
        // to claim something else.
        return host_->claim(*tap_, claim);
    }

    // Every event the focused window got until the Escape typed after the others.
    QList<KeyReceiver::Key> receivedBeforeEscape()
    {
        // Keys reach the window in the order typed, so once the Escape's release is there, all
        // earlier keys that were going to arrive have arrived. This needs Escape unclaimed and the
        // modifiers released: with one still down the state would not be 0 and the wait would
        // fail.
        desktop().chord({}, x(kEscape));
        EXPECT_TRUE(receiver_->waitFor({false, x(kEscape), 0}, VirtualDesktop::kWait));
        QList<KeyReceiver::Key> keys = receiver_->received();
        // Removes the marker, and with it any other unmodified Escape the test typed itself.
        keys.removeAll(KeyReceiver::Key{true, x(kEscape), 0});
        keys.removeAll(KeyReceiver::Key{false, x(kEscape), 0});
        return keys;
    }

    std::shared_ptr<TestRunLoop> runLoop_ = std::make_shared<TestRunLoop>(QStringLiteral("Pavrelle.EventTap"));
    std::unique_ptr<TapRecorder> recorder_;
    std::unique_ptr<X11TapHost> host_;
    // Empty until create succeeds; a failed claim does not clear it.
    std::optional<platform::TapId> tap_;
};

TEST_F(X11TapHostTest, ASwallowedChordReachesTheTapAndNotTheFocusedWindow)
{
    ASSERT_TRUE(startTap(swallowTab, commandTab));
    desktop().chord({x(kCommand)}, x(kTab));

    EXPECT_TRUE(recorder_->waitFor(keyEvent(EventType::keyDown, kTab, Flag::command, QStringLiteral("\t")),
                                   VirtualDesktop::kWait));
    EXPECT_TRUE(recorder_->waitFor(keyEvent(EventType::keyUp, kTab, Flag::command), VirtualDesktop::kWait));
    // Only Tab is looked for, since the Command key itself is not claimed and may reach the
    // window.
    for (const KeyReceiver::Key& key : receivedBeforeEscape())
        EXPECT_NE(key.keycode, x(kTab)) << "the focused window saw Tab";
}

TEST_F(X11TapHostTest, TheBackwardChordWithShiftIsGrabbedToo)
{
    ASSERT_TRUE(startTap(swallowTab, commandTab));
    desktop().chord({x(kCommand), x(kShift)}, x(kTab));

    EXPECT_TRUE(recorder_->waitFor(keyEvent(EventType::keyDown, kTab, Flag::command | Flag::shift),
                                   VirtualDesktop::kWait));
    for (const KeyReceiver::Key& key : receivedBeforeEscape())
        EXPECT_NE(key.keycode, x(kTab));
}

TEST_F(X11TapHostTest, APassedChordIsReplayedToTheFocusedWindowUnchanged)
{
    ASSERT_TRUE(startTap(passAll, commandTab));
    desktop().chord({x(kCommand)}, x(kTab));

    EXPECT_TRUE(recorder_->waitFor(keyEvent(EventType::keyDown, kTab, Flag::command, QStringLiteral("\t")),
                                   VirtualDesktop::kWait));
    // Super is already down when Tab goes down and still down when it comes up, so both events
    // carry Mod4.
    EXPECT_TRUE(receiver_->waitFor({true, x(kTab), XCB_MOD_MASK_4}, VirtualDesktop::kWait));
    EXPECT_TRUE(receiver_->waitFor({false, x(kTab), XCB_MOD_MASK_4}, VirtualDesktop::kWait));
}

TEST_F(X11TapHostTest, ModifierChangesArriveAsFlagsChangedWhileTheKeysGoOn)
{
    ASSERT_TRUE(startTap(passAll, commandTab));
    const struct {
        int64_t key;
        uint64_t flag;
        uint16_t xState;
    } modifiers[] = {{kCommand, Flag::command, XCB_MOD_MASK_4},
                     {kOption, Flag::option, XCB_MOD_MASK_1},
                     {kControl, Flag::control, XCB_MOD_MASK_CONTROL},
                     {kShift, Flag::shift, XCB_MOD_MASK_SHIFT}};
    for (const auto& m : modifiers) {
        SCOPED_TRACE(m.key);
        desktop().press(x(m.key));
        EXPECT_TRUE(recorder_->waitFor(keyEvent(EventType::flagsChanged, m.key, m.flag), VirtualDesktop::kWait));
        // Read after the wait above, when the host has surely handled the press.
        EXPECT_EQ(host_->currentFlags(), m.flag);
        desktop().release(x(m.key));
        EXPECT_TRUE(recorder_->waitFor(keyEvent(EventType::flagsChanged, m.key, 0), VirtualDesktop::kWait));
        // X reports the modifiers as they were just before the event, the tap as they are after
        // it. Releasing Shift therefore gives the window the Shift mask and the tap flags of 0.
        EXPECT_TRUE(receiver_->waitFor({false, x(m.key), m.xState}, VirtualDesktop::kWait));
    }
    for (const KeyEvent& event : recorder_->received())
        EXPECT_EQ(event.type, EventType::flagsChanged) << "a modifier key came as a key press";
}

TEST_F(X11TapHostTest, AChordAnotherClientHoldsMakesTheClaimFail)
{
    platform::x11::Connection& other = connection();
    const auto cookie = xcb_grab_key_checked(other.xcb(), 0, other.root(), XCB_MOD_MASK_4, x(kTab), XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC);
    // The check waits for the server, so the other client's grab is in place before the tap asks
    // for the same chord. X refuses a second client the same key and modifiers on the same window.
    ASSERT_EQ(xcb_request_check(other.xcb(), cookie), nullptr);

    EXPECT_FALSE(startTap(swallowTab, commandTab));
    // The tap itself still works for what it could claim.
    EXPECT_TRUE(host_->claim(*tap_, KeyClaim{{KeyChord{kTab, Flag::control}}, false}));
    // swallowTab looks at the key and not at the modifiers, so it answers for this chord too.
    desktop().chord({x(kControl)}, x(kTab));
    EXPECT_TRUE(recorder_->waitFor(keyEvent(EventType::keyDown, kTab, Flag::control, QStringLiteral("\t")),
                                   VirtualDesktop::kWait));
}

TEST_F(X11TapHostTest, KeysTypedWhileNoSessionRunsReachTheApplicationUnchanged)
{
    // The tap would swallow anything it is asked about, so whatever reaches the window shows that
    // the verdict has no hold on unclaimed keys.
    ASSERT_TRUE(startTap(swallowAll, commandTab));
    desktop().chord({}, x(kA));
    desktop().chord({x(kShift)}, x(kB));
    desktop().chord({x(kControl)}, x(kA));
    desktop().chord({x(kOption)}, x(kA));
    desktop().chord({}, x(kTab));

    // States are those before each event: Shift goes down with 0 and comes up with the Shift mask.
    // The last pair is Tab without Command, which the claim does not cover.
    const QList<KeyReceiver::Key> expected{
        {true, x(kA), 0},
        {false, x(kA), 0},
        {true, x(kShift), 0},
        {true, x(kB), XCB_MOD_MASK_SHIFT},
        {false, x(kB), XCB_MOD_MASK_SHIFT},
        {false, x(kShift), XCB_MOD_MASK_SHIFT},
        {true, x(kControl), 0},
        {true, x(kA), XCB_MOD_MASK_CONTROL},
        {false, x(kA), XCB_MOD_MASK_CONTROL},
        {false, x(kControl), XCB_MOD_MASK_CONTROL},
        {true, x(kOption), 0},
        {true, x(kA), XCB_MOD_MASK_1},
        {false, x(kA), XCB_MOD_MASK_1},
        {false, x(kOption), XCB_MOD_MASK_1},
        {true, x(kTab), 0},
        {false, x(kTab), 0},
    };
    // Compares the whole list in order, so a lost, doubled or reordered key fails as well.
    EXPECT_EQ(receivedBeforeEscape(), expected);
    for (const KeyEvent& event : recorder_->received())
        EXPECT_EQ(event.type, EventType::flagsChanged);
}

TEST_F(X11TapHostTest, ClaimingEveryKeyTakesTheKeyboardUntilTheClaimEnds)
{
    ASSERT_TRUE(startTap(swallowAll, KeyClaim{{}, true}));
    desktop().chord({}, x(kA));
    EXPECT_TRUE(recorder_->waitFor(keyEvent(EventType::keyDown, kA, 0, QStringLiteral("a")), VirtualDesktop::kWait));
    EXPECT_TRUE(recorder_->waitFor(keyEvent(EventType::keyUp, kA), VirtualDesktop::kWait));

    // The empty claim replaces the one on the whole keyboard and so gives it back.
    ASSERT_TRUE(host_->claim(*tap_, KeyClaim{}));
    desktop().chord({}, x(kB));
    // B also marks the end: an A let through earlier would be in the list before it.
    EXPECT_TRUE(receiver_->waitFor({true, x(kB), 0}, VirtualDesktop::kWait));
    for (const KeyReceiver::Key& key : receiver_->received())
        EXPECT_NE(key.keycode, x(kA)) << "the application saw a key typed during the claim";
}

// Given back while a swallowed key is still down, the keyboard sends that key's release
// to the application: the tap hears of the release at once, and the key's next press is
// a new press, not a repeat of the old one.
TEST_F(X11TapHostTest, AKeyHeldWhenTheKeyboardIsGivenBackComesUpForTheTap)
{
    ASSERT_TRUE(startTap(swallowAll, KeyClaim{{}, true}));
    // The Escape presses and releases the tap got, in order.
    const auto escapes = [](const QList<KeyEvent>& received) {
        QList<KeyEvent> keys;
        for (const KeyEvent& event : received)
            if (event.key == kEscape && event.type != EventType::flagsChanged)
                keys.append(event);
        return keys;
    };
    // The second round shows that the first left no key marked as down. The count of Escape events
    // goes 1, 2 in round one and 3, 4 in round two.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(host_->claim(*tap_, KeyClaim{{}, true}));
        desktop().press(x(kEscape));
        // The press must have reached the tap before the keyboard is given back, or there would be
        // no held key to release.
        ASSERT_TRUE(recorder_->waitUntil([&](const auto& r) { return escapes(r).size() == 2 * round - 1; },
                                         VirtualDesktop::kWait));
        // The key is still physically down here, so the release the tap hears next comes from
        // ending the claim.
        ASSERT_TRUE(host_->claim(*tap_, KeyClaim{}));
        EXPECT_TRUE(recorder_->waitUntil([&](const auto& r) { return escapes(r).size() == 2 * round; },
                                         VirtualDesktop::kWait))
            << "no release for the tap";
        desktop().release(x(kEscape));
        EXPECT_TRUE(receiver_->waitFor({false, x(kEscape), 0}, VirtualDesktop::kWait));
    }
    const QList<KeyEvent> seen = escapes(recorder_->received());
    // Two presses and two releases, no more: a release told twice or a repeated press would raise
    // the count.
    ASSERT_EQ(seen.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // Even places are presses and odd ones releases; place 2 is the new press that must not
        // count as a repeat.
        EXPECT_EQ(seen[i].type, i % 2 ? EventType::keyUp : EventType::keyDown) << i;
        EXPECT_FALSE(seen[i].autorepeat) << i;
    }
}

TEST_F(X11TapHostTest, ALeftButtonPressIsSeenWhereThePointerIs)
{
    ASSERT_TRUE(startTap(passAll, commandTab));
    xcb_connection_t* c = desktop().x().xcb();
    const xcb_window_t root = desktop().x().root();
    // Detail 0 makes the motion absolute, to 100, 200 on the root window. The button events below
    // carry no position and happen where the pointer then is.
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, 100, 200, 0);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    // xcb buffers requests; without the flush the input might not be sent before the wait.
    xcb_flush(c);

    KeyEvent press;
    press.type = EventType::leftMouseDown;
    // X counts y from the top, the event from the bottom: on a root 1080 high, 200 becomes 880.
    press.location = QPointF(100, desktop().x().rootSize().height() - 200);
    EXPECT_TRUE(recorder_->waitFor(press, VirtualDesktop::kWait));
}

TEST_F(X11TapHostTest, HeldKeysAndTheRepeatRateComeFromTheServer)
{
    ASSERT_TRUE(startTap(passAll, commandTab));
    desktop().press(x(kA));
    // Seeing the key in the window proves the server has handled the press before its key state is
    // asked for. A is not claimed, so the tap's own events would not tell.
    EXPECT_TRUE(receiver_->waitFor({true, x(kA), 0}, VirtualDesktop::kWait));
    EXPECT_TRUE(host_->isKeyDown(kA));
    desktop().release(x(kA));
    EXPECT_TRUE(receiver_->waitFor({false, x(kA), 0}, VirtualDesktop::kWait));
    EXPECT_FALSE(host_->isKeyDown(kA));

    const platform::KeyRepeatRate rate = host_->keyRepeat();
    // The server's defaults are not fixed here, so any positive value will do.
    EXPECT_GT(rate.delay, 0);
    EXPECT_GT(rate.interval, 0);
}

TEST_F(X11TapHostTest, AChangedRepeatRateIsFollowed)
{
    ASSERT_TRUE(startTap(passAll, commandTab));
    ASSERT_TRUE(setKeyRepeat(connection(), 310, 45));
    // The tap hears of the change before a modifier pressed after it.
    desktop().press(x(kShift));
    ASSERT_TRUE(recorder_->waitFor(keyEvent(EventType::flagsChanged, kShift, Flag::shift), VirtualDesktop::kWait));
    desktop().release(x(kShift));
    const platform::KeyRepeatRate rate = host_->keyRepeat();
    // The server was given milliseconds, the host answers in seconds: 310 becomes 0.310.
    EXPECT_DOUBLE_EQ(rate.delay, 0.310);
    EXPECT_DOUBLE_EQ(rate.interval, 0.045);
}

TEST_F(X11TapHostTest, AChangedModifierMapIsFollowedAndTheChordsAreGrabbedAgain)
{
    ASSERT_TRUE(startTap(swallowTab, commandTab));
    // Super moves from Mod4 to Mod3.
    ASSERT_TRUE(swapModifierRows(connection(), kMod3Row, kMod4Row));

    // Super now sets Mod3 in X, but the tap must still call it Command. It is pressed by itself so
    // that the flags can be read while it is held.
    desktop().press(x(kCommand));
    EXPECT_TRUE(recorder_->waitFor(keyEvent(EventType::flagsChanged, kCommand, Flag::command), VirtualDesktop::kWait));
    EXPECT_EQ(host_->currentFlags(), Flag::command);
    desktop().chord({}, x(kTab));
    EXPECT_TRUE(recorder_->waitFor(keyEvent(EventType::keyDown, kTab, Flag::command, QStringLiteral("\t")),
                                   VirtualDesktop::kWait));
    // Super must be up before the Escape marker is typed, which is expected with no modifiers.
    desktop().release(x(kCommand));
    for (const KeyReceiver::Key& key : receivedBeforeEscape())
        EXPECT_NE(key.keycode, x(kTab)) << "the chord was not grabbed with the new modifier";
}

TEST_F(X11TapHostTest, AChordAnotherClientHoldsAfterAModifierMapChangeIsReportedToTheTap)
{
    ASSERT_TRUE(startTap(swallowTab, commandTab));
    platform::x11::Connection& other = connection();
    // This grab succeeds although the tap is running, because the tap holds Tab with Mod4 and not
    // with Mod3. It has to come before the swap, so that the tap finds the chord taken when it
    // grabs again.
    const auto cookie = xcb_grab_key_checked(other.xcb(), 0, other.root(), XCB_MOD_MASK_3, x(kTab), XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC);
    ASSERT_EQ(xcb_request_check(other.xcb(), cookie), nullptr);
    // Super moves from Mod4 to Mod3, where the other client holds Tab.
    ASSERT_TRUE(swapModifierRows(connection(), kMod3Row, kMod4Row));

    // No claim call is under way to return false, so the loss comes as an event, although kKeyMask
    // does not list that type.
    EXPECT_TRUE(recorder_->waitFor(keyEvent(EventType::tapClaimLost, 0), VirtualDesktop::kWait));
}
