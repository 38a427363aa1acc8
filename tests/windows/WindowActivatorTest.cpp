/*
 * Checks activating, closing and minimising windows by the calls they leave on a simulated
 * desktop. Activation makes the application frontmost, marks the window as main and raises it,
 * then raises it again after a short delay. That work runs on a queue, so tests use settle() for
 * what is due now and advance() to reach the second raise. The failure tests make one step fail or
 * quit the application first, then check which calls were made.
 */
#include "support/SimDesktopTest.h"
#include "windows/WindowActivator.h"
#include "windows/WindowCommands.h"

using platform::AXError;

namespace {

constexpr pid_t editor = 401;

class WindowActivatorTest : public SimDesktopTest {
protected:
    WindowActivatorTest()
    {
        launch(editor, "com.example.Editor");
        desktop().openWindow(editor, 1, {}, false);
        desktop().openWindow(editor, 2, {}, false);
    }

    // The element is looked up at this moment, so the window must still be open when an item is
    // built.
    WindowItem item(uint32_t id)
    {
        WindowItem item;
        item.id = id;
        item.pid = editor;
        item.bundleID = QStringLiteral("com.example.Editor");
        item.element = desktop().window(id);
        return item;
    }

    // Picks the raises out of all recorded calls, in order. The cast is needed because desktop()
    // cannot be called on a const fixture; nothing is changed through it.
    QStringList raises() const
    {
        QStringList list;
        for (const QString& call : const_cast<WindowActivatorTest*>(this)->desktop().calls())
            if (call.endsWith("AXRaise"))
                list.append(call);
        return list;
    }
};

} // namespace

TEST_F(WindowActivatorTest, RaisesTheWindowTwiceAndMakesTheApplicationFrontmost)
{
    WindowActivator::activate(item(1));
    settle();
    // The order is part of the check. The second raise is not in the list yet, since its delay has
    // not passed.
    EXPECT_EQ(desktop().calls(), (QStringList{"set app:401 AXFrontmost", "set window:1 AXMain", "perform window:1 AXRaise"}));
    EXPECT_EQ(desktop().frontmostPid(), editor);
    advance(WindowActivator::secondRaiseDelay);
    EXPECT_EQ(raises().size(), 2);
    EXPECT_EQ(dispatcher().createdQueues().value("Pavrelle.activate"), platform::Qos::userInteractive);
}

TEST_F(WindowActivatorTest, AHiddenApplicationIsUnhiddenFirst)
{
    desktop().setHidden(editor, true, false);
    WindowActivator::activate(item(1));
    // Checked without settle(), so the call must have been made directly inside activate().
    EXPECT_EQ(desktop().calls(), QStringList{"unhide 401"}) << "before anything else, on the caller's thread";
}

TEST_F(WindowActivatorTest, AFailedFrontmostFallsBackToTheWorkspace)
{
    // Makes just this one attribute fail. Raising must still happen twice, next to the fallback
    // through the workspace.
    desktop().fail(desktop().applicationElement(editor), "AXFrontmost", AXError::cannotComplete);
    WindowActivator::activate(item(2));
    advance(1);
    bool noticed = false;
    for (const auto& line : log().lines())
        noticed |= line.message
                   == "AX frontmost failed for com.example.Editor: cannotComplete(-25204); activating app instead";
    EXPECT_TRUE(noticed);
    EXPECT_TRUE(desktop().calls().contains("activate 401"));
    EXPECT_EQ(raises().size(), 2);
}

TEST_F(WindowActivatorTest, AQuitApplicationIsNotActivated)
{
    // Built before the application quits, as a user may pick an entry from a list that is already
    // out of date.
    WindowItem gone = item(1);
    desktop().quit(editor, false);
    WindowActivator::activate(gone);
    advance(1);
    EXPECT_FALSE(desktop().calls().contains("activate 401"));
}

TEST_F(WindowActivatorTest, TwoQuickActivationsEndWithTheSecondWindowRaised)
{
    WindowActivator::activate(item(1));
    WindowActivator::activate(item(2));
    // Long enough for the delayed raises. The one belonging to window 1 must not come last and put
    // it back in front.
    advance(1);
    EXPECT_EQ(raises().last(), "perform window:2 AXRaise");
    EXPECT_EQ(desktop().stacking().first(), 2u);
}

TEST_F(WindowActivatorTest, CommandsCloseAndMinimize)
{
    WindowCommands::minimize(item(1));
    WindowCommands::close(item(2));
    settle();
    EXPECT_TRUE(desktop().isMinimized(1));
    EXPECT_FALSE(desktop().isOpen(2));
    EXPECT_EQ(dispatcher().createdQueues().value("Pavrelle.commands"), platform::Qos::userInitiated);
}

TEST_F(WindowActivatorTest, ClosingAWindowWithoutCloseButtonDoesNothing)
{
    platform::sim::SimWindowOptions options;
    options.closable = false;
    desktop().openWindow(editor, 3, options, false);
    WindowCommands::close(item(3));
    settle();
    EXPECT_TRUE(desktop().isOpen(3));
    // A missing close button is a normal case: it leads to no call on the desktop and no line in
    // the log.
    EXPECT_TRUE(desktop().calls().isEmpty());
    EXPECT_TRUE(log().lines().isEmpty());
}
