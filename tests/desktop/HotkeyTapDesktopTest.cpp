/*
 * Drives HotkeyTap with key presses on a real X server and checks both sides: the actions its
 * handler receives, and the keys that reach an ordinary application's window. The fixture installs
 * the platform services, then the tap host, then starts the tap. Actions collect in a list while
 * waitForAction runs the event loop.
 */
#include "desktop/support/Deadline.h"
#include "desktopdriver/VirtualKeys.h"
#include "desktop/support/KeyDesktopTest.h"

#include "platform/dispatch/ThreadDispatcher.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sim/CapturingLog.h"
#include "platform/x11/X11TapHost.h"
#include "switcher/HotkeyTap.h"
#include "windows/Log.h"

#include <QCoreApplication>
#include <QTimer>

using Kind = HotkeyTapAction::Kind;

using namespace VirtualKeys;

// The switcher's key taps on a real X server: the shortcut opens a session that
// holds the keyboard until its modifier is released.
class HotkeyTapDesktopTest : public KeyDesktopTest {
protected:
    // The services and the host go in before the tap starts, and the handler is set before start
    // so that no early action is missed.
    void SetUp() override
    {
        KeyDesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        platform::Dispatcher::install(&dispatcher_);
        platform::Settings::install(&settings_);
        platform::SystemLog::install(&log_);
        Log::resetForTesting();
        host_ = std::make_unique<platform::x11::X11TapHost>(desktop().display());
        platform::TapHost::install(host_.get());
        tap_ = std::make_shared<HotkeyTap>();
        tap_->handler = [this](const HotkeyTapAction& action) { actions_.append(action); };
        ASSERT_TRUE(tap_->start(QStringLiteral("annotated")));
    }
    void TearDown() override
    {
        // The tap goes first, while its host and the services are still installed; the host is
        // then uninstalled before it is destroyed.
        tap_.reset();
        platform::TapHost::install(nullptr);
        host_.reset();
        platform::SystemLog::install(nullptr);
        platform::Settings::install(nullptr);
        platform::Dispatcher::install(nullptr);
        KeyDesktopTest::TearDown();
    }

    // Runs the main queue until an action of this kind has come.
    bool waitForAction(Kind kind)
    {
        const Deadline deadline(VirtualDesktop::kWait);
        QTimer wake;
        // Wakes the blocking processEvents call at the deadline; without it, a wait with no events
        // would never return.
        wake.start(deadline.remainingMs());
        // Searches everything since SetUp, as the list is never cleared: a kind that has already
        // come satisfies the wait at once.
        const auto arrived = [&] {
            return std::any_of(actions_.begin(), actions_.end(), [&](const HotkeyTapAction& a) { return a.kind == kind; });
        };
        while (!arrived() && !deadline.passed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return arrived();
    }

    platform::ThreadDispatcher dispatcher_;
    platform::SettingsStore settings_;
    platform::sim::CapturingLog log_;
    std::unique_ptr<platform::x11::X11TapHost> host_;
    std::shared_ptr<HotkeyTap> tap_;
    QList<HotkeyTapAction> actions_;
};

TEST_F(HotkeyTapDesktopTest, SuperTabHoldsTheKeyboardUntilSuperIsReleased)
{
    desktop().press(x(kCommand));
    desktop().chord({}, x(kTab));
    ASSERT_TRUE(waitForAction(Kind::tab));
    EXPECT_EQ(actions_.first(), HotkeyTapAction::tab(false, true, 1));
    ASSERT_TRUE(waitForAction(Kind::tabUp));

    // Typed while Super is still down, so the session must keep it from the application.
    desktop().chord({}, x(kA));
    desktop().release(x(kCommand));
    ASSERT_TRUE(waitForAction(Kind::release));

    desktop().chord({}, x(kB));
    // B's release comes after any key that leaked earlier, so the loop below sees the complete
    // list.
    EXPECT_TRUE(receiver_->waitFor({false, x(kB), 0}, VirtualDesktop::kWait)) << "the keyboard came back";
    for (const KeyReceiver::Key& key : receiver_->received()) {
        EXPECT_NE(key.keycode, x(kTab)) << "the application saw the shortcut";
        EXPECT_NE(key.keycode, x(kA)) << "the application saw a key typed during the session";
    }
}

TEST_F(HotkeyTapDesktopTest, EscapeCancelsAndGivesTheKeyboardBack)
{
    desktop().press(x(kCommand));
    desktop().chord({}, x(kTab));
    ASSERT_TRUE(waitForAction(Kind::tab));
    desktop().chord({}, x(kEscape));
    ASSERT_TRUE(waitForAction(Kind::cancel));

    desktop().chord({}, x(kB));
    // Super is still held, so B arrives with the Mod4 bit set: cancelling gives the keyboard back
    // without waiting for the release.
    EXPECT_TRUE(receiver_->waitFor({true, x(kB), XCB_MOD_MASK_4}, VirtualDesktop::kWait));
    desktop().release(x(kCommand));
}

TEST_F(HotkeyTapDesktopTest, AShortcutTheWindowManagerHoldsMakesTheStartFail)
{
    // The fixture's tap already holds the shortcut through its own host, so a second tap on
    // another host must fail to start.
    auto second = std::make_shared<HotkeyTap>();
    platform::x11::X11TapHost otherHost(desktop().display());
    platform::TapHost::install(&otherHost);
    EXPECT_FALSE(second->start(QStringLiteral("annotated")));
    EXPECT_EQ(log_.messages(QStringLiteral("tap")).last(),
              "key monitoring could not start (annotated); accessibility trusted: true");
    // Put back before otherHost goes out of scope, so the installed pointer does not outlive it.
    platform::TapHost::install(host_.get());
}
