/*
 * Compares what X11WindowServer reports with windows whose order, desktop and opacity the tests
 * set up themselves. The first test reads the full list, the on-screen list and the owners' list
 * from one unchanged arrangement, so they can be checked against each other. The second separates
 * an empty list, which is still a value, from no list at all.
 */
#include "desktop/support/DesktopTest.h"

#include "platform/x11/X11WindowServer.h"

#include <xcb/xcb_ewmh.h>

using namespace platform;
using platform::x11::X11WindowServer;

class WindowServerTest : public DesktopTest {};

TEST_F(WindowServerTest, ListIsFrontToBackWithOtherDesktopsOffScreen)
{
    auto back = managedWindow({.title = "back", .opacity = 0.5});
    auto away = managedWindow({.title = "away"});
    auto front = managedWindow({.title = "front"});
    ASSERT_TRUE(back && away && front);
    moveAway(away->id(), 1);
    // The stacking order has to settle before it is read; the front window being active is the
    // sign of that.
    ASSERT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == front->id(); }));

    X11WindowServer server;
    const auto all = server.windowList(WindowListOption::all);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 3);
    // The list runs front to back, so the window created first comes last.
    EXPECT_EQ(all->last().value(WindowKey::number).toLongLong(), back->id());
    for (const WindowDescription& d : *all) {
        const bool isAway = d.value(WindowKey::number).toLongLong() == away->id();
        EXPECT_EQ(d.value(WindowKey::isOnscreen).toBool(), !isAway);
        EXPECT_EQ(d.value(WindowKey::layer).toLongLong(), 0);
        EXPECT_EQ(d.value(WindowKey::bounds).toMap().value("Width").toDouble() >= 300, true);
    }
    EXPECT_NEAR(all->last().value(WindowKey::alpha).toDouble(), 0.5, 1e-6);

    // Of the three windows the one on desktop 1 drops out, which leaves front at 0 and back at 1.
    const auto shown = server.windowList(WindowListOption::onScreenOnly | WindowListOption::excludeDesktopElements);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->size(), 2);
    EXPECT_EQ(shown->at(0).value(WindowKey::number).toLongLong(), front->id());
    EXPECT_EQ(shown->at(0).value(WindowKey::name).toString(), QStringLiteral("front"));
    EXPECT_EQ(shown->at(0).value(WindowKey::alpha).toDouble(), 1.0);
    EXPECT_EQ(shown->at(1).value(WindowKey::number).toLongLong(), back->id());

    // The owners' list names the same windows in the same order, each with the same process.
    const auto owners = server.windowOwners();
    ASSERT_TRUE(owners);
    // The sizes must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(owners->size(), all->size());
    for (qsizetype i = 0; i < all->size(); ++i) {
        EXPECT_EQ(owners->at(i).value(WindowKey::number), all->at(i).value(WindowKey::number));
        EXPECT_EQ(owners->at(i).value(WindowKey::ownerPID), all->at(i).value(WindowKey::ownerPID));
        // Two missing process ids would compare equal above, so their presence is checked as well.
        EXPECT_TRUE(owners->at(i).value(WindowKey::ownerPID).isValid());
    }
}

TEST_F(WindowServerTest, AnUnreachableServerIsNoListRatherThanAnEmptyOne)
{
    X11WindowServer server;
    const auto empty = server.windowList(WindowListOption::all);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());

    // The same server object has just answered, so failing now shows that the display is looked up
    // again on later calls, not fixed at construction.
    qputenv("DISPLAY", ":65000");
    EXPECT_FALSE(server.windowList(WindowListOption::all));
    EXPECT_FALSE(server.windowOwners());
}
