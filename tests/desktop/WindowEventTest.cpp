/*
 * Causes real changes on a test desktop and checks that the X events they bring decode to the
 * expected WindowEvent. Each test first selects events with watchRoot or watchClient, then makes
 * one change at a time and waits for its kind and window. Selection has to come first, because the
 * X server reports to a client just what happens after it asked.
 */
#include "desktop/support/DesktopTest.h"

#include "desktop/support/Deadline.h"
#include "desktopdriver/XEvents.h"

#include "platform/x11/ClientReader.h"
#include "platform/x11/WindowEvent.h"
#include "platform/x11/WindowRequests.h"


using namespace platform::x11;

// Reads the code-under-test connection's events the way a run loop would.
class WindowEventTest : public DesktopTest {
protected:
    // Waits for `wanted` among the decoded events, keeping all decoded events seen.
    bool waitForEvent(const WindowEvent& wanted)
    {
        // An event that decodes to nothing does not match, so the wait goes on until the deadline
        // and then the expectation fails.
        return XEvents::waitFor(connection(), Deadline(VirtualDesktop::kWait).end(), [&](const xcb_generic_event_t& event) {
            const auto decoded = WindowEvents::decode(connection(), event);
            return decoded && *decoded == wanted;
        });
    }
};

TEST_F(WindowEventTest, RootChangesAreDecoded)
{
    WindowEvents::watchRoot(connection());
    const xcb_window_t root = connection().root();
    auto window = managedWindow({.title = "new"});
    ASSERT_TRUE(window);
    EXPECT_TRUE(waitForEvent({WindowEvent::Kind::clientListChanged, root}));
    EXPECT_TRUE(waitForEvent({WindowEvent::Kind::activeWindowChanged, root}));

    WindowRequests(connection()).switchDesktop(1);
    EXPECT_TRUE(waitForEvent({WindowEvent::Kind::currentDesktopChanged, root}));
}

TEST_F(WindowEventTest, ClientChangesAreDecoded)
{
    auto window = managedWindow({.title = "before"});
    ASSERT_TRUE(window);
    // Kept apart from the window object, since the last wait still needs the id after destroy().
    const xcb_window_t id = window->id();
    WindowEvents::watchClient(connection(), id);
    // Watch, then read: once the read is answered, later changes are reported.
    EXPECT_EQ(ClientReader(connection()).title(id).value, QStringLiteral("before"));

    window->setTitle("after");
    EXPECT_TRUE(waitForEvent({WindowEvent::Kind::titleChanged, id}));

    WindowRequests(connection()).iconify(id);
    EXPECT_TRUE(waitForEvent({WindowEvent::Kind::stateChanged, id}));

    window->destroy();
    EXPECT_TRUE(waitForEvent({WindowEvent::Kind::destroyed, id}));
}
