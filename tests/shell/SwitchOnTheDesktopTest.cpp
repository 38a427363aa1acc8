/*
 * Drives the whole switcher on a simulated desktop: keys go in through a simulated keyboard,
 * virtual time moves with settle and advance, and results are read from the desktop, the
 * controller, the published windows and the recency file. The first test walks one run from an
 * untrusted launch to quit. The other two share a fixture with a two-tab Chromium window and two
 * terminals, and check how a chosen, selected or closed tab is followed. Applications and windows
 * exist before launchDelegate in each test, and time has to move before an effect is read.
 */
#include "ShellTest.h"

#include "support/SimKeyboard.h"
#include "support/SimTabStrip.h"

#include <QFileInfo>

namespace {

using Key = HotkeyTap::Key;
using Rows = SwitcherController::Rows;
using platform::Element;
// The modifier held through a switch: Tab presses move the selection while it is down, and lifting
// it commits.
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
    // Window 10 of process 100 is in front before the launch. That is why 10 is expected first
    // among the published windows, and why the chosen window must belong to another process.
    desktop().setFrontmost(100, false);
    desktop().focus(10, false);
    // Trust is withdrawn before launchDelegate, so the launch itself meets the untrusted state and
    // must hold its services back.
    setTrusted(false);

    launchDelegate();
    settle();
    EXPECT_FALSE(delegate().servicesStarted());
    EXPECT_TRUE(publishedWindows().isEmpty()) << "nothing starts untrusted";

    setTrusted(true);
    // Trust is already granted when both broadcasts are posted, so whichever of them starts the
    // services, the other must not start them again.
    broadcast().post();
    advance(0.5);
    broadcast().post();
    advance(0.5);
    EXPECT_TRUE(delegate().servicesStarted());
    // Counts log lines because servicesStarted would also be true after a second start.
    EXPECT_EQ(linesStartingWith("app", "services started"), 1) << "services start once";
    EXPECT_EQ(publishedWindows().first(), 10u);

    SimKeyboard keyboard(taps());
    // The flag stays held across both Tab presses, so each key event carries it and the second
    // press moves the open session on instead of beginning a new one.
    keyboard.hold(commandFlag);
    keyboard.press(Key::tab);
    keyboard.release(Key::tab);
    settle();
    ASSERT_TRUE(controller().isActive()) << "Command-Tab opens the switcher";
    keyboard.press(Key::tab);
    keyboard.release(Key::tab);
    settle();
    const std::optional<WindowItem> chosen = controller().selectedItem();
    // Stops the test here when nothing is selected, since the lines below dereference the
    // optional.
    ASSERT_TRUE(chosen);
    ASSERT_NE(chosen->pid, 100) << "the second press moved on from the application in front";
    // Either of the other two applications is accepted. The window number follows from the
    // process: 200 owns window 20, otherwise it is 30.
    const uint32_t chosenWindow = chosen->pid == 200 ? 20 : 30;
    keyboard.lift(commandFlag);
    settle();
    EXPECT_FALSE(controller().isActive()) << "the release commits";
    EXPECT_EQ(desktop().frontmostPid(), chosen->pid) << "the committed window is raised";
    EXPECT_EQ(publishedWindows().first(), chosenWindow) << "the window store sees the switch";

    const QString recencyFile = recencyStore().filePath();
    // The two checks sit on either side of the write delay. With a delay of 3 s, the file must be
    // missing 2.9 s after the settled switch and present at 3.1 s.
    advance(RecencyStore::writeDelay - 0.1);
    EXPECT_FALSE(QFileInfo::exists(recencyFile));
    advance(0.2);
    ASSERT_TRUE(QFileInfo::exists(recencyFile)) << "the recency file follows 3 s after the change";
    // A fresh store reads the path, so this checks what is on disk and not what the running store
    // holds in memory.
    EXPECT_EQ(RecencyStore(recencyFile).load().entries.first().windowID, chosenWindow);

    // Makes a new change and quits without letting the write delay pass. The file still names the
    // chosen window at this point, so finding 10 afterwards shows that quitting wrote the save.
    desktop().setFrontmost(100, true);
    desktop().focus(10);
    settle();
    delegate().applicationWillTerminate();
    EXPECT_EQ(RecencyStore(recencyFile).load().entries.first().windowID, 10u) << "quit writes the pending save";
}

namespace {

// Chromium with two tabs, and two terminals named after what they hold, each its own process.
class BrowserOnTheDesktopTest : public ShellTest {
protected:
    static constexpr pid_t chromiumPid = 100;
    static constexpr pid_t notesPid = 200;
    static constexpr pid_t terminalPid = 300;

    // Trust is granted here but the delegate is not launched, so each test first decides which
    // application is in front.
    BrowserOnTheDesktopTest()
    {
        launch(chromiumPid, "org.chromium.Chromium");
        // The strip belongs to window 10 of Chromium, the number scannedTabs looks up.
        strip = std::make_unique<SimTabStrip>(desktop(), chromiumPid, 10);
        mail = strip->addTab({"Mail"});
        news = strip->addTab({"News"});
        launch(notesPid, "xterm");
        desktop().openWindow(notesPid, 20, {.title = "Notes"});
        launch(terminalPid, "xterm");
        desktop().openWindow(terminalPid, 30, {.title = "Terminal"});
        setTrusted(true);
    }

    // The application comes to the front, as a click on its window would bring it.
    void use(pid_t pid, uint32_t window)
    {
        desktop().setFrontmost(pid, true);
        desktop().focus(window);
        // Gives work that the change queued or delayed a second of virtual time to run before the
        // next step.
        advance(1);
    }
    // The titles of the targets of the browser window's latest snapshot, the active one marked.
    QStringList scannedTabs()
    {
        // With Mail active the result is "Mail*", "News". A window with no snapshot gives an empty
        // list, so the comparison in the test fails rather than the lookup.
        QStringList titles;
        for (const BrowserNavigationTarget& target : controller().navigationByWindow().value(10).targets)
            titles.append(target.title + (target.active ? "*" : ""));
        return titles;
    }

    // Held by pointer because it can be made only after the constructor body has launched
    // Chromium.
    std::unique_ptr<SimTabStrip> strip;
    Element mail, news;
    SimKeyboard keyboard{taps()};
};

} // namespace

TEST_F(BrowserOnTheDesktopTest, AfterATabChosenInThePanelOneSuperTabGoesToThePreviousApplication)
{
    settings().setBool(SwitcherController::showsPlaceHistoryKey, false);
    use(notesPid, 20);
    launchDelegate();
    advance(1);
    ASSERT_EQ(scannedTabs(), (QStringList{"Mail*", "News"})) << "the browser window was scanned";

    keyboard.hold(commandFlag);
    keyboard.press(Key::tab);
    keyboard.release(Key::tab);
    settle();
    ASSERT_TRUE(controller().isActive());
    // A copy of the session's rows, so the iterators below stay valid whatever the controller does
    // to its own.
    const Rows tiles = *controller().session();
    const auto chromium = std::find_if(tiles.begin(), tiles.end(), [](const WindowItem& tile) { return tile.pid == chromiumPid; });
    ASSERT_NE(chromium, tiles.end());
    // The distance from the first tile is the row to select: the third tile gives 2.
    controller().select(int(chromium - tiles.begin()));
    // Allows half a second for the selected tile's peek list. The assertion after it guards the
    // dereferences in the loop.
    advance(0.5);
    ASSERT_TRUE(controller().peekSession());
    // Stays -1 when no row offers the News tab, and the assertion after the loop then stops the
    // test before selectPeek gets a bad index.
    int newsRow = -1;
    for (int index = 0; index < int(controller().peekSession()->size()); ++index) {
        const WindowItem& row = (*controller().peekSession())[size_t(index)];
        // Rows without a browser target are passed over, so the row is found by its title and not
        // by the tab's position in the strip.
        if (row.browserTarget && row.browserTarget->title == "News")
            newsRow = index;
    }
    ASSERT_GE(newsRow, 0) << "the peek list offers the tabs";
    controller().selectPeek(newsRow);
    keyboard.lift(commandFlag);
    advance(1);
    EXPECT_EQ(desktop().frontmostPid(), chromiumPid);
    EXPECT_EQ(strip->selectedTab(), news) << "the chosen tab is selected in the browser";

    // Uses Notes and then Terminal, so the latest first order is Terminal, Notes, Chromium. One
    // press must reach Notes, and the tab chosen earlier must not come in between.
    use(notesPid, 20);
    use(terminalPid, 30);
    // A quick tap: virtual time does not move between the press and the lift, so the switch has to
    // commit without a pause.
    keyboard.hold(commandFlag);
    keyboard.press(Key::tab);
    keyboard.release(Key::tab);
    keyboard.lift(commandFlag);
    advance(1);
    EXPECT_EQ(desktop().frontmostPid(), notesPid) << "one Super+Tab from Terminal goes to Notes";
}

TEST_F(BrowserOnTheDesktopTest, TabsSelectedOrClosedInTheBrowserAreFollowed)
{
    use(chromiumPid, 10);
    launchDelegate();
    advance(1);
    ASSERT_EQ(scannedTabs(), (QStringList{"Mail*", "News"}));

    // The browser selects another tab by itself (Ctrl+Tab): the window is scanned again at once.
    strip->select(news);
    // Only a tenth of a second passes, so a rescan that came much later would fail the checks
    // below.
    advance(0.1);
    EXPECT_EQ(scannedTabs(), (QStringList{"Mail", "News*"}));
    EXPECT_EQ(controller().tabsByWindow().value(10), (QList<BrowserTab>{{"Mail", false, false}, {"News", false, true}}));
    // The visits are now Mail, News, Mail. The first place offered must be News, the tab just
    // left, and not Mail, which is showing.
    strip->select(mail);
    advance(0.1);
    const Rows places = controller().historyPlaces(10);
    ASSERT_FALSE(places.empty());
    ASSERT_TRUE(places.front().browserTarget);
    EXPECT_EQ(places.front().browserTarget->title, "News") << "the History tile offers the tab visited in the browser";

    // Mail is the selected tab when it closes, so News must be both the only tab left and the
    // active one.
    strip->close(mail);
    advance(0.1);
    EXPECT_EQ(scannedTabs(), QStringList{"News*"}) << "a closed tab is gone from the next session";
}
