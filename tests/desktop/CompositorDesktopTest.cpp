/*
 * Checks that X11DisplaySettings follows a compositing manager's start and end, with a second
 * connection playing the manager. The observer's count must reach 1 on the claim and 2 on the
 * loss, and each new state is read after its notification.
 */
#include "desktop/support/DesktopTest.h"

#include "platform/x11/X11DisplaySettings.h"

using platform::x11::Connection;

class CompositorDesktopTest : public DesktopTest {};

TEST_F(CompositorDesktopTest, ACompositingManagerIsSeenWhenItStartsAndWhenItEnds)
{
    platform::x11::X11DisplaySettings settings;
    int changes = 0;
    settings.addObserver([&] { ++changes; });
    EXPECT_FALSE(settings.hasCompositor());

    // A compositing manager announces itself by owning the screen's selection, for as
    // long as its connection lives.
    auto manager = Connection::open(desktop().display());
    ASSERT_TRUE(manager);
    const xcb_window_t window = xcb_generate_id(manager->xcb());
    // Never mapped; it exists only because a selection needs a window as its owner.
    xcb_create_window(manager->xcb(), XCB_COPY_FROM_PARENT, window, manager->root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // The name ends in the screen number, for example _NET_WM_CM_S0 on screen 0.
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(manager->screenNumber());
    xcb_set_selection_owner(manager->xcb(), window, manager->atom(selection.constData()), XCB_CURRENT_TIME);
    manager->sync();
    ASSERT_TRUE(desktop().waitUntil([&] { return changes == 1; }));
    EXPECT_TRUE(settings.hasCompositor());

    manager.reset();
    ASSERT_TRUE(desktop().waitUntil([&] { return changes == 2; }));
    EXPECT_FALSE(settings.hasCompositor());
}
