/*
 * Checks that the desktop's accessibility switch can be turned on through the trust question, and
 * that turning it on is announced.
 */
#include "desktop/support/DesktopTest.h"

#include "platform/x11/AccessibilityBus.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11AccessibilityBroadcast.h"

#include <QEventLoop>
#include <QTimer>

using namespace platform::x11;

class AccessibilityBusTest : public DesktopTest {};

TEST_F(AccessibilityBusTest, GrantingTurnsTheAccessibilityBusOn)
{
    ASSERT_TRUE(desktop().startSessionBus());
    X11Accessibility ax;
    EXPECT_EQ(AccessibilityBus::isEnabled(), false);
    // Asking with false leaves the switch off. Asking with true turns it on but still answers
    // false; only the next question sees the change.
    EXPECT_FALSE(ax.isTrusted(false));
    EXPECT_FALSE(ax.isTrusted(true));
    EXPECT_EQ(AccessibilityBus::isEnabled(), true);
    EXPECT_TRUE(ax.isTrusted(false));
}

TEST_F(AccessibilityBusTest, TurningTheSwitchOnIsAnnounced)
{
    ASSERT_TRUE(desktop().startSessionBus());
    ASSERT_EQ(AccessibilityBus::isEnabled(), false);
    X11AccessibilityBroadcast broadcast;
    QEventLoop loop;
    int announcements = 0;
    broadcast.observe([&] {
        ++announcements;
        loop.quit();
    });
    ASSERT_TRUE(desktop().turnAccessibilityOn());
    // Ends the loop if no announcement comes, so the count fails instead of the test hanging.
    QTimer::singleShot(int(VirtualDesktop::kWait * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(announcements, 1);
}
