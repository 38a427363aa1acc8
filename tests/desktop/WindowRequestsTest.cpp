/*
 * Sends requests through WindowRequests and checks their effect on the desktop. Window managers
 * act on such requests in their own time, so the tests poll with waitUntil, through the desktop
 * helper or ClientReader, instead of looking once. Where a test depends on a starting state, it
 * waits for that state before making its request.
 */
#include "desktop/support/DesktopTest.h"

#include "platform/x11/ClientReader.h"
#include "platform/x11/WindowRequests.h"

using namespace platform::x11;

class WindowRequestsTest : public DesktopTest {};

TEST_F(WindowRequestsTest, ActivateRaisesAndFocusesTheWindow)
{
    auto first = managedWindow({.title = "first"});
    auto second = managedWindow({.title = "second"});
    ASSERT_TRUE(first && second);
    // The second window must be active first; otherwise the first might still be active from its
    // own mapping and the check below would pass without the request.
    ASSERT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == second->id(); }));

    EXPECT_TRUE(WindowRequests(connection()).activate(first->id()));
    EXPECT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == first->id(); }));
    ClientReader reader(connection());
    // The stacking list runs from bottom to top, so the last entry is the topmost window.
    EXPECT_EQ(reader.clientListStacking().value->last(), first->id());
}

TEST_F(WindowRequestsTest, ActivateSwitchesToTheWindowsDesktop)
{
    auto here = managedWindow({.title = "here"});
    auto there = managedWindow({.title = "there"});
    ASSERT_TRUE(here && there);
    // With this window on desktop 1, activating it has to change two things, and the wait below
    // needs both to hold at the same moment.
    moveAway(there->id(), 1);

    EXPECT_TRUE(WindowRequests(connection()).activate(there->id()));
    EXPECT_TRUE(desktop().waitUntil(
        [&] { return desktop().activeWindow() == there->id() && desktop().currentDesktop() == 1; }));
}

TEST_F(WindowRequestsTest, ActivatingAGoneWindowFails)
{
    auto window = managedWindow({.title = "gone"});
    ASSERT_TRUE(window);
    const xcb_window_t id = window->id();
    window.reset();
    ClientReader reader(connection());
    // Dropping the window object is not enough: the id must already be answered with badWindow, or
    // activate might still find the window and succeed.
    ASSERT_TRUE(desktop().waitUntil([&] { return reader.desktop(id).status == XStatus::badWindow; }));
    EXPECT_FALSE(WindowRequests(connection()).activate(id));
}

TEST_F(WindowRequestsTest, IconifyHidesAndUniconifyShowsAgain)
{
    auto window = managedWindow({.title = "iconic"});
    ASSERT_TRUE(window);
    ClientReader reader(connection());
    WindowRequests requests(connection());

    requests.iconify(window->id());
    ASSERT_TRUE(desktop().waitUntil([&] {
        // A missing answer counts as viewable here and as not viewable in the wait further down,
        // so neither wait can end because a read failed.
        return reader.state(window->id()).value->hidden && !reader.viewable(window->id()).value.value_or(true);
    }));

    requests.uniconify(window->id());
    EXPECT_TRUE(desktop().waitUntil([&] {
        return !reader.state(window->id()).value->hidden && reader.viewable(window->id()).value.value_or(false);
    }));
}

TEST_F(WindowRequestsTest, CloseAsksARealClientToGo)
{
    auto clock = desktop().launch({"xclock"});
    ASSERT_TRUE(clock);
    auto found = desktop().waitForClientNamed("xclock");
    ASSERT_TRUE(found);

    WindowRequests(connection()).close(found->window);
    EXPECT_TRUE(clock->waitForExit(VirtualDesktop::kWait));
    ClientReader reader(connection());
    // The process exit and the removal from the client list are separate events, so the list gets
    // its own wait after the exit.
    EXPECT_TRUE(desktop().waitUntil([&] { return !reader.clientList().value->contains(found->window); }));
}

TEST_F(WindowRequestsTest, SwitchDesktopChangesTheCurrentDesktop)
{
    WindowRequests(connection()).switchDesktop(1);
    EXPECT_TRUE(desktop().waitUntil([&] { return desktop().currentDesktop() == 1; }));
}
