#include "desktop/support/DesktopTest.h"

#include "platform/x11/AccessibilityBus.h"
#include "platform/x11/X11Accessibility.h"

using namespace platform::x11;

class AccessibilityBusTest : public DesktopTest {};

TEST_F(AccessibilityBusTest, GrantingTurnsTheAccessibilityBusOn)
{
    ASSERT_TRUE(desktop().startSessionBus());
    X11Accessibility ax;
    EXPECT_EQ(AccessibilityBus::isEnabled(), false);
    EXPECT_FALSE(ax.isTrusted(false));
    EXPECT_FALSE(ax.isTrusted(true));
    EXPECT_EQ(AccessibilityBus::isEnabled(), true);
    EXPECT_TRUE(ax.isTrusted(false));
}
