/*
 * Checks how the window server's list is read and filtered, using windows placed on a simulated
 * desktop. One query keeps off-screen windows that look real, one returns all existing windows
 * with their owners, and one gives the on-screen order. All three return an optional, so that a
 * list that could not be read differs from an empty one.
 */
#include "support/SimDesktopTest.h"
#include "windows/WindowServer.h"

using platform::sim::SimDesktop;
namespace Key = platform::WindowKey;

namespace {

class WindowServerTest : public SimDesktopTest {
protected:
    static constexpr pid_t pid = 50;
    WindowServerTest() { launch(pid, "com.example.Viewer"); }

    void open(uint32_t number, SimDesktop::WindowOptions options) { desktop().openWindow(pid, number, options, false); }
};

} // namespace

TEST_F(WindowServerTest, OffScreenNormalWindowsKeepOnlyRealWindowsOffScreen)
{
    struct Case {
        uint32_t number;
        QRectF bounds;
        std::optional<double> alpha;
        int layer;
        int space;
        bool kept;
    };
    // A window needs at least 80 × 60 points: 79 wide or 59 high is dropped, and exactly 80 × 60
    // is kept. Alpha 0 is dropped, but a missing alpha counts as visible. Layer 3 is not the
    // normal layer, and a window on the current space is on screen, so neither qualifies.
    const Case cases[] = {
        {1, {0, 0, 800, 600}, 1.0, 0, 2, true},
        {2, {0, 0, 79, 600}, 1.0, 0, 2, false},
        {3, {0, 0, 80, 59}, 1.0, 0, 2, false},
        {4, {0, 0, 80, 60}, 1.0, 0, 2, true},
        {5, {0, 0, 800, 600}, 0.0, 0, 2, false},
        {6, {0, 0, 800, 600}, std::nullopt, 0, 2, true},
        {7, {0, 0, 800, 600}, 1.0, 3, 2, false},
        {8, {0, 0, 800, 600}, 1.0, 0, SimDesktop::currentSpaceMarker, false},
    };
    for (const Case& c : cases) {
        SimDesktop::WindowOptions options;
        options.bounds = c.bounds;
        options.alpha = c.alpha;
        options.layer = c.layer;
        options.space = c.space;
        open(c.number, options);
    }
    const auto windows = WindowServer::offScreenNormalWindows();
    ASSERT_TRUE(windows);
    // Checks row by row, so a failure names the window whose rule broke.
    for (const Case& c : cases)
        EXPECT_EQ(windows->contains(c.number), c.kept) << "window " << c.number;
    EXPECT_EQ(windows->value(1), pid);
}

TEST_F(WindowServerTest, DescriptionsWithoutIntegerNumberOrOwnerAreLeftOut)
{
    // The first entry gives its owner as text and the second its number as a floating-point 9.0.
    // Both are left out without converting them, and the rest of the list is still used.
    desktop().addWindowServerEntry({{Key::number, qint64(9)}, {Key::ownerPID, QString("50")}});
    desktop().addWindowServerEntry({{Key::number, 9.0}, {Key::ownerPID, qint64(50)}});
    desktop().addWindowServerEntry({{Key::number, qint64(10)}, {Key::ownerPID, qint64(51)}});
    const auto windows = WindowServer::existingWindows();
    ASSERT_TRUE(windows);
    EXPECT_EQ(*windows, (QHash<uint32_t, pid_t>{{10, 51}}));
}

TEST_F(WindowServerTest, OnScreenOrderIsFrontToBackOnTheNormalLayer)
{
    // The same options object is reused, so each change applies to the windows opened after it.
    // Window 3 is off the normal layer and window 4 on another space, so both are missing from the
    // result.
    SimDesktop::WindowOptions options;
    open(1, options);
    open(2, options);
    options.layer = 25;
    open(3, options);
    options.layer = 0;
    options.space = 2;
    open(4, options);
    // Window 2 was opened last; focusing window 1 moves it to the front and makes the expected
    // order 1, 2.
    desktop().focus(1, false);
    EXPECT_EQ(WindowServer::onScreenOrder(), (QList<uint32_t>{1, 2}));
}

TEST_F(WindowServerTest, AnUnreadableListIsNotAnEmptyOne)
{
    // The application is running but has no windows, so this list was read and is empty. Once
    // reading fails, the result must be nullopt, or callers would take all windows to be gone.
    EXPECT_EQ(WindowServer::existingWindows(), (QHash<uint32_t, pid_t>{}));
    desktop().setWindowListReadable(false);
    EXPECT_EQ(WindowServer::existingWindows(), std::nullopt);
    EXPECT_EQ(WindowServer::offScreenNormalWindows(), std::nullopt);
    EXPECT_EQ(WindowServer::onScreenOrder(), std::nullopt);
}
