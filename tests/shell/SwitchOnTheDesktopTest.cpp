#include "ControllerLink.h"
#include "ShellTest.h"

#include "platform/sim/RecordingAnnouncer.h"
#include "platform/sim/SimDisplaySettings.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimSound.h"
#include "support/SimBrowserInfoProvider.h"
#include "support/SimBrowserNavigationActions.h"
#include "support/SimBrowserTabObserver.h"
#include "support/SimKeyboard.h"
#include "windows/WindowActivator.h"

#include <QFileInfo>

namespace {

using Key = HotkeyTap::Key;
constexpr uint64_t commandFlag = platform::ModifierFlag::command;

// The shell over a real switcher controller with its panels on the simulated screens.
class SwitchOnTheDesktopTest : public ShellTest {
protected:
    SwitchOnTheDesktopTest()
    {
        platform::Screens::install(&screens);
        platform::DisplaySettings::install(&displaySettings);
        platform::Announcer::install(&announcer);
        controller = std::make_unique<SwitcherController>(settings(), std::make_unique<SimBrowserInfoProvider>());
        controller->frontmostPID = [this]() -> std::optional<pid_t> {
            const pid_t pid = desktop().frontmostPid();
            return pid == 0 ? std::nullopt : std::optional<pid_t>(pid);
        };
    }

    ~SwitchOnTheDesktopTest() override
    {
        destroyDelegate();
        controller.reset();
        settle();
        platform::Screens::install(nullptr);
        platform::DisplaySettings::install(nullptr);
        platform::Announcer::install(nullptr);
    }

    QList<uint32_t> listedWindows() const
    {
        QList<uint32_t> numbers;
        for (const WindowItem& item : controller->items())
            numbers.append(item.id);
        return numbers;
    }

    platform::sim::SimScreens screens;
    platform::sim::SimDisplaySettings displaySettings;
    platform::sim::RecordingAnnouncer announcer;
    platform::sim::SimSound sound;
    SimBrowserNavigationActions navigation;
    SimBrowserTabObserver tabObserver;
    std::unique_ptr<SwitcherController> controller;
};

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

    launchDelegate(std::make_unique<ControllerLink>(*controller));
    settle();
    EXPECT_FALSE(delegate().servicesStarted());
    EXPECT_TRUE(controller->items().empty()) << "nothing starts untrusted";

    setTrusted(true);
    broadcast().post();
    advance(0.5);
    broadcast().post();
    advance(0.5);
    EXPECT_TRUE(delegate().servicesStarted());
    EXPECT_EQ(linesStartingWith("app", "services started"), 1) << "services start once";
    EXPECT_EQ(listedWindows().first(), 10u);

    SimKeyboard keyboard(taps());
    keyboard.hold(commandFlag);
    keyboard.press(Key::tab);
    keyboard.release(Key::tab);
    settle();
    ASSERT_TRUE(controller->isActive()) << "Command-Tab opens the switcher";
    keyboard.press(Key::tab);
    keyboard.release(Key::tab);
    settle();
    const std::optional<WindowItem> chosen = controller->selectedItem();
    ASSERT_TRUE(chosen);
    ASSERT_NE(chosen->pid, 100) << "the second press moved on from the application in front";
    const uint32_t chosenWindow = chosen->pid == 200 ? 20 : 30;
    keyboard.lift(commandFlag);
    settle();
    EXPECT_FALSE(controller->isActive()) << "the release commits";

    ASSERT_EQ(navigation.activated.size(), 1) << "the committed window goes to the browser actions";
    EXPECT_EQ(navigation.activated.first().id, chosenWindow);
    // A plain window is carried out by raising it; the browser actions hand it to the activator.
    for (const WindowItem& item : navigation.activated)
        WindowActivator::activate(item);
    settle();
    EXPECT_EQ(desktop().frontmostPid(), chosen->pid);
    EXPECT_EQ(listedWindows().first(), chosenWindow) << "the window store sees the switch";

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
