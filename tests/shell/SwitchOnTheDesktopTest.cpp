#include "ShellTest.h"

#include "support/SimKeyboard.h"

#include <QFileInfo>

namespace {

using Key = HotkeyTap::Key;
constexpr uint64_t commandFlag = platform::ModifierFlag::command;

using SwitchOnTheDesktopTest = ShellTest;

} // namespace

TEST_F(SwitchOnTheDesktopTest, UntrustedLaunchTrustCommandTabTabReleaseRaisesTheChosenWindow)
{
    settings().setBool(SwitcherController::showsPlaceHistoryKey, false);
    launch(100, "com.example.Editor");
    desktop().openWindow(100, 10, {.title = "notes.txt"});
    launch(200, "com.example.Viewer");
    desktop().openWindow(200, 20, {.title = "photo.png"});
    launch(300, "com.example.Terminal");
    desktop().openWindow(300, 30, {.title = "shell"});
    desktop().setFrontmost(100, false);
    desktop().focus(10, false);
    setTrusted(false);

    launchDelegate();
    settle();
    EXPECT_FALSE(delegate().servicesStarted());
    EXPECT_TRUE(publishedWindows().isEmpty()) << "nothing starts untrusted";

    setTrusted(true);
    broadcast().post();
    advance(0.5);
    broadcast().post();
    advance(0.5);
    EXPECT_TRUE(delegate().servicesStarted());
    EXPECT_EQ(linesStartingWith("app", "services started"), 1) << "services start once";
    EXPECT_EQ(publishedWindows().first(), 10u);

    SimKeyboard keyboard(taps());
    keyboard.hold(commandFlag);
    keyboard.press(Key::tab);
    keyboard.release(Key::tab);
    settle();
    ASSERT_TRUE(controller().isActive()) << "Command-Tab opens the switcher";
    keyboard.press(Key::tab);
    keyboard.release(Key::tab);
    settle();
    const std::optional<WindowItem> chosen = controller().selectedItem();
    ASSERT_TRUE(chosen);
    ASSERT_NE(chosen->pid, 100) << "the second press moved on from the application in front";
    const uint32_t chosenWindow = chosen->pid == 200 ? 20 : 30;
    keyboard.lift(commandFlag);
    settle();
    EXPECT_FALSE(controller().isActive()) << "the release commits";
    EXPECT_EQ(desktop().frontmostPid(), chosen->pid) << "the committed window is raised";
    EXPECT_EQ(publishedWindows().first(), chosenWindow) << "the window store sees the switch";

    const QString recencyFile = recencyStore().filePath();
    advance(RecencyStore::writeDelay - 0.1);
    EXPECT_FALSE(QFileInfo::exists(recencyFile));
    advance(0.2);
    ASSERT_TRUE(QFileInfo::exists(recencyFile)) << "the recency file follows 3 s after the change";
    EXPECT_EQ(RecencyStore(recencyFile).load().entries.first().windowID, chosenWindow);

    desktop().setFrontmost(100, true);
    desktop().focus(10);
    settle();
    delegate().applicationWillTerminate();
    EXPECT_EQ(RecencyStore(recencyFile).load().entries.first().windowID, 10u) << "quit writes the pending save";
}
