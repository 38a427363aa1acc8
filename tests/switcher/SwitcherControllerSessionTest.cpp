/*
 * Follows a switcher session from the shortcut press to its end: how the tiles are chosen and
 * ordered, where the selection starts, how stepping and key repeat move it, and what a commit or
 * cancel leaves behind. Tests publish windows, open a session, move through it and release, then
 * compare the calls made on the desktop and the navigation with the recorded places. Key repeat
 * runs on simulated time and on the simulated key state, so both must be set before the repeat
 * starts. Settings and the keep-open flag are shared state that is fixed before a session opens.
 */
#include "switcher/SwitcherControllerFixture.h"

#include "switcher/HotkeyTap.h"

namespace {

// There is no common set-up. A test chooses its applications and whether the history tile is shown
// before it opens a session, as both decide the tile indices.
class SwitcherControllerSession : public SwitcherControllerFixture {
protected:
    // Three applications with one window each, Alpha in front.
    void threeApps()
    {
        app(11, QStringLiteral("com.example.Alpha"));
        app(12, QStringLiteral("com.example.Beta"));
        app(13, QStringLiteral("com.example.Gamma"));
        alpha = window(11, 101, QStringLiteral("Alpha one"));
        beta = window(12, 102, QStringLiteral("Beta one"));
        gamma = window(13, 103, QStringLiteral("Gamma one"));
        desktop().setFrontmost(11, false);
        publish({alpha, beta, gamma});
    }
    void historyOff() { settings().setBool(SwitcherController::showsPlaceHistoryKey, false); }
    // Opens a session on the first tile and holds Tab down, with a 0.1 s delay and 0.02 s interval.
    void holdTabFromTheFirstTile()
    {
        tapHost.setKeyRepeat({0.1, 0.02});
        open();
        // Starting on tile 0 makes the first press land on 1, so later repeats can be counted from
        // there.
        controller().select(0);
        // The key has to be down before the press is reported, because the repeat ends once it
        // finds Tab up.
        tapHost.setKeyDown(HotkeyTap::Key::tab, true);
        controller().tab(false, true, true, 1);
    }

    WindowItem alpha, beta, gamma;
};

} // namespace

TEST_F(SwitcherControllerSession, historyOffWithoutApplicationsOpensAnEmptyGrid)
{
    historyOff();
    open();
    // A session without tiles is still a session. Its selection is 0 although there is no tile at
    // that index.
    ASSERT_TRUE(controller().session());
    EXPECT_TRUE(controller().session()->empty());
    EXPECT_EQ(controller().selected(), 0);
    EXPECT_TRUE(controller().panel().isVisible());
}

TEST_F(SwitcherControllerSession, firstSelectionRules)
{
    struct Case {
        const char* name;
        bool history;
        bool searchFirst;
        int apps;
        bool placeRecorded;
        int expected;
    };
    // The history tile, when shown, is tile 0. Without a place it is passed over, and so is the
    // first application when there is another to switch to: three applications give 2 with history
    // and 1 without. Opening with search stays on the first application, at 1 or 0.
    const Case cases[] = {
        {"history, no places, one app", true, false, 1, false, 1},
        {"history, no places, three apps", true, false, 3, false, 2},
        {"history, no places, search first", true, true, 3, false, 1},
        {"history with a place", true, false, 3, true, 0},
        {"no history, three apps", false, false, 3, false, 1},
        {"no history, one app", false, false, 1, false, 0},
        {"no history, search first", false, true, 3, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().setBool(SwitcherController::showsPlaceHistoryKey, c.history);
        Rows list;
        for (int index = 0; index < c.apps; ++index) {
            const pid_t pid = 20 + index;
            // The cases use the same process numbers again, so an application is launched only
            // when it is not running.
            if (!desktop().runningApplication(pid))
                app(pid, QStringLiteral("com.example.App%1").arg(index));
            list.push_back(window(pid, uint32_t(200 + index), QStringLiteral("Window %1").arg(index)));
        }
        publish(list);
        if (c.placeRecorded)
            controller().noteVisit(list.back());
        controller().opensWithSearch = [&] { return c.searchFirst; };
        open();
        EXPECT_EQ(controller().selected(), c.expected);
        controller().cancel();
        for (const WindowItem& row : list)
            desktop().quit(row.pid, false);
        // Recorded places are kept in the settings, so they are removed together with the
        // applications and windows before the next case.
        settings().remove(PlaceHistory::defaultsKey);
        controller().update({});
    }
}

TEST_F(SwitcherControllerSession, frontmostFirstThenPinsThenRecency)
{
    threeApps();
    app(14, QStringLiteral("com.example.Delta"));
    historyOff();
    // A visit of Gamma's window puts Gamma ahead of Beta, which comes first in the window list.
    controller().noteVisit(gamma);
    // The second identifier belongs to no running application and must not produce a tile.
    controller().setPinnedApps({QStringLiteral("com.example.Delta"), QStringLiteral("com.example.Nothing")});
    open();
    EXPECT_EQ(tileLabels(), (QStringList{"Alpha", "Delta", "Gamma", "Beta"}));
    // Delta has no window, so its tile stands for the application itself, with number 0 and no
    // title.
    const WindowItem& delta = (*controller().session())[1];
    EXPECT_EQ(delta.id, 0u);
    EXPECT_TRUE(delta.title.isEmpty());
    EXPECT_TRUE(delta.representsApp);
}

TEST_F(SwitcherControllerSession, oneTilePerApplicationAndNoneForAccessoriesOrItself)
{
    threeApps();
    historyOff();
    platform::RunningApplication helper;
    helper.pid = 30;
    helper.bundleIdentifier = QStringLiteral("com.example.Helper");
    // An application that is not regular gets no tile.
    helper.regular = false;
    desktop().launch(helper, false);
    // Has neither a name nor a bundle identifier, so its tile falls back to the label App.
    platform::RunningApplication nameless;
    nameless.pid = 31;
    desktop().launch(nameless, false);
    // Makes Gamma the switcher's own process, which must not be offered although it is running.
    desktop().setOwnPid(13);
    const WindowItem second = window(11, 111, QStringLiteral("Alpha two"));
    publish({alpha, second, beta});
    open();
    EXPECT_EQ(tileLabels(), (QStringList{"Alpha", "Beta", "App"}));
    // Of Alpha's two windows the first one listed supplies the tile.
    EXPECT_EQ((*controller().session())[0].id, 101u);
}

TEST_F(SwitcherControllerSession, steppingWrapsAround)
{
    threeApps();
    app(14, QStringLiteral("com.example.Delta"));
    app(15, QStringLiteral("com.example.Epsilon"));
    historyOff();
    open();
    controller().select(0);
    // The first argument turns the step backwards, from 0 around to 4, the last of five tiles.
    controller().tab(true, true, false, 1);
    EXPECT_EQ(controller().selected(), 4);
    controller().tab(false, true, false, 1);
    EXPECT_EQ(controller().selected(), 0);
    controller().moveHorizontal(-1);
    EXPECT_EQ(controller().selected(), 4);
    // From 4 a step of 2 would reach 6, which wraps to 1.
    controller().step(2);
    EXPECT_EQ(controller().selected(), 1);
}

TEST_F(SwitcherControllerSession, selectingOutsideOrTheSameTileChangesNothing)
{
    threeApps();
    historyOff();
    open();
    // The quit waits for confirmation, and that wait is what a selection without effect must leave
    // alone.
    controller().quitSelectedApp();
    ASSERT_TRUE(controller().pendingQuit());
    // Tile 1 is already selected, while -1 and 3 lie outside the three tiles.
    for (const int index : {1, -1, 3}) {
        controller().select(index);
        EXPECT_EQ(controller().selected(), 1);
        EXPECT_TRUE(controller().pendingQuit());
    }
    // A real move drops the waiting quit and its notice, so a confirmation cannot hit another
    // application.
    controller().select(2);
    EXPECT_FALSE(controller().pendingQuit());
    EXPECT_TRUE(controller().panel().gridView->confirmationNotice.isEmpty());
}

TEST_F(SwitcherControllerSession, tabRepeatFollowsTheKeyRepeatWithLowerBoundsAndShift)
{
    threeApps();
    app(14, QStringLiteral("com.example.Delta"));
    historyOff();
    holdTabFromTheFirstTile();
    EXPECT_EQ(controller().selected(), 1);
    // The set delay is 0.1 s, but nothing moves until 0.15 s have passed, the least delay allowed.
    advance(0.149);
    EXPECT_EQ(controller().selected(), 1);
    advance(0.002);
    EXPECT_EQ(controller().selected(), 2);
    // One step in 0.05 s. At the set interval of 0.02 s there would have been more, so the
    // interval has a lower bound too.
    advance(0.05);
    EXPECT_EQ(controller().selected(), 3);
    // No new press is reported. The running repeat reads the current modifiers and turns round,
    // from 3 back to 2.
    tapHost.setCurrentFlags(platform::ModifierFlag::command | platform::ModifierFlag::shift);
    advance(0.05);
    EXPECT_EQ(controller().selected(), 2);
    controller().stopRepeat();
    advance(1);
    EXPECT_EQ(controller().selected(), 2);
}

TEST_F(SwitcherControllerSession, tabRepeatEndsWhenTabIsNoLongerDownThoughItsReleaseWasLost)
{
    threeApps();
    historyOff();
    holdTabFromTheFirstTile();
    advance(0.151);
    EXPECT_EQ(controller().selected(), 2);
    // Only the key state changes and no release is reported, so the repeat has to notice by itself
    // that Tab is up.
    tapHost.setKeyDown(HotkeyTap::Key::tab, false);
    advance(1);
    EXPECT_EQ(controller().selected(), 2);
}

TEST_F(SwitcherControllerSession, arrowRepeatRunsItsStepUntilStopped)
{
    threeApps();
    historyOff();
    tapHost.setKeyRepeat({0.5, 0.1});
    open();
    int steps = 0;
    tapHost.setKeyDown(HotkeyTap::Key::left, true);
    // Starting the repeat runs no step by itself. The first comes after the 0.5 s delay.
    controller().repeatArrow(HotkeyTap::Key::left, [&] { ++steps; });
    advance(0.49);
    EXPECT_EQ(steps, 0);
    advance(0.02);
    EXPECT_EQ(steps, 1);
    // The time is now 0.81 s, so steps at 0.6, 0.7 and 0.8 follow the one at 0.5, four in all.
    advance(0.3);
    EXPECT_EQ(steps, 4);
    controller().stopArrowRepeat();
    advance(1);
    EXPECT_EQ(steps, 4);
}

TEST_F(SwitcherControllerSession, aQuickPressAndReleaseCommitsAtOnceOutsideKeepOpenMode)
{
    threeApps();
    historyOff();
    controller().tab(false, true, false, 1);
    // The commit follows without a reported release. It goes to Beta's window, the tile the
    // session started on.
    settle();
    EXPECT_FALSE(controller().isActive());
    ASSERT_EQ(navigation.activated.size(), 1);
    EXPECT_EQ(navigation.activated.front().id, 102u);

    // In keep-open mode the same press leaves the session standing. The flag belongs to a shared
    // object and is reset at the end for later tests.
    HotkeyTap::shared().setKeepOpen(true);
    controller().tab(false, true, false, 2);
    EXPECT_TRUE(controller().isActive());
    HotkeyTap::shared().setKeepOpen(false);
}

TEST_F(SwitcherControllerSession, committingAnApplicationTileOnlyActivatesIt)
{
    threeApps();
    app(14, QStringLiteral("com.example.Delta"));
    historyOff();
    open();
    controller().select(3);
    ASSERT_FALSE(controller().peekSession());
    desktop().clearCalls();
    // Window order, places and observed front are kept for comparison, since activating an
    // application without a window is no visit.
    const Rows before = controller().items();
    const QList<PlaceHistory::Entry> places = controller().placeHistory().entries();
    const std::optional<QString> front = controller().observedFront();
    release();
    EXPECT_FALSE(controller().isActive());
    EXPECT_EQ(desktop().calls(), (QStringList{"activate 14"}));
    EXPECT_TRUE(navigation.activated.isEmpty());
    EXPECT_EQ(controller().placeHistory().entries(), places);
    EXPECT_EQ(controller().observedFront(), front);
    EXPECT_EQ(controller().items().front().id, before.front().id);
}

TEST_F(SwitcherControllerSession, committingTheHistoryTileWithoutRowActivatesNothing)
{
    threeApps();
    open();
    controller().select(0);
    // Tile 0 is the history tile here. Collapsing its list leaves no row for the release to
    // commit.
    controller().collapsePeek();
    desktop().clearCalls();
    release();
    EXPECT_FALSE(controller().isActive());
    EXPECT_TRUE(desktop().calls().isEmpty());
    EXPECT_TRUE(navigation.activated.isEmpty());
}

TEST_F(SwitcherControllerSession, committingAGroupNotesTheGroupAndTheTabThatWillBeInFront)
{
    threeApps();
    historyOff();
    // Only this order lists the group heading as a row of its own, which is then selected at 0.
    settings().setBool(SwitcherController::treeRecencyOrderKey, false);
    app(40, chrome);
    const WindowItem browser = window(40, 400, QStringLiteral("Second - Google Chrome"));
    publish({alpha, beta, browser});
    deliverSnapshot(browser, {group("g", "Work"), tab("t1", "First", false, std::nullopt, QStringLiteral("g")),
                              tab("t2", "Second", true, std::nullopt, QStringLiteral("g")), tab("t3", "Loose")});
    open();
    controller().select(tileOf(40));
    ASSERT_TRUE(controller().peekSession());
    ASSERT_EQ(peekLabels(), (QStringList{"Work", "First", "Second", "Loose"}));
    controller().selectPeek(0);
    desktop().clearCalls();
    release();

    const WindowItem groupRow = withTarget(browser, group("g", "Work"));
    const WindowItem tabRow = withTarget(browser, tab("t2", "Second", true, std::nullopt, QStringLiteral("g")));
    ASSERT_EQ(navigation.activated.size(), 1);
    EXPECT_EQ(navigation.activated.front().switchID(), groupRow.switchID());
    // The group was activated, but what comes to the front is its active tab t2, so that is the
    // identifier to expect.
    EXPECT_EQ(controller().observedFront(), tabRow.switchID());
    ASSERT_TRUE(controller().pendingTab());
    EXPECT_EQ(controller().pendingTab()->id, tabRow.switchID());
    // The expected tab is held for one second on the simulated clock, which stands still here and
    // allows an exact comparison.
    EXPECT_DOUBLE_EQ(controller().pendingTab()->until, dispatcher().clock().wall() + 1);
    const QList<PlaceHistory::Entry> entries = controller().placeHistory().entries();
    ASSERT_GE(entries.size(), 2);
    // The tab is the newest place, with its group directly behind it.
    EXPECT_EQ(entries[0].switchID, tabRow.switchID());
    EXPECT_EQ(entries[1].switchID, groupRow.switchID());
    EXPECT_EQ(controller().items().front().id, 400u);
}

TEST_F(SwitcherControllerSession, aCommittedWindowTakesNoTabFromAnotherProcessesSnapshot)
{
    threeApps();
    historyOff();
    app(40, chrome);
    const WindowItem browser = window(40, 400, QStringLiteral("Page - Google Chrome"));
    publish({alpha, beta, browser});
    // The window number was used by another process whose snapshot is still held.
    WindowItem former = browser;
    former.pid = 41;
    provider->refresh(browser, 0);
    // The snapshot names process 41 while window 400 now belongs to 40, so its tab must not be
    // listed or recorded.
    provider->deliverNavigation(400, BrowserNavigationSnapshot{41, browser.title, {tab("t1", "Elsewhere", true)}});
    settle();
    open();
    controller().select(tileOf(40));
    ASSERT_TRUE(controller().peekSession());
    ASSERT_EQ(controller().peekSession()->size(), 1u);
    release();
    ASSERT_EQ(navigation.activated.size(), 1);
    EXPECT_EQ(controller().observedFront(), browser.switchID());
    ASSERT_FALSE(controller().placeHistory().entries().isEmpty());
    EXPECT_EQ(controller().placeHistory().entries().front().switchID, browser.switchID());
    // If there is no second entry, value() gives an empty one and the check still holds. It fails
    // only if another place of process 40 was recorded.
    EXPECT_NE(controller().placeHistory().entries().value(1).switchID.section(u':', 0, 0), QStringLiteral("40"));
}

TEST_F(SwitcherControllerSession, cancelAndClicksOutsideBothPanels)
{
    threeApps();
    historyOff();
    open();
    controller().cancel();
    EXPECT_FALSE(controller().isActive());
    EXPECT_FALSE(controller().panel().isVisible());
    // A second cancel without a session has to do nothing.
    controller().cancel();
    EXPECT_FALSE(controller().isActive());

    const WindowItem second = window(11, 111, QStringLiteral("Alpha two"));
    // A second window gives Alpha a list, so that both panels are on screen.
    publish({alpha, second, beta, gamma});
    open();
    controller().select(0);
    ASSERT_TRUE(controller().peekPanel().isVisible());
    const QRectF grid = controller().panel().frame();
    const QRectF list = controller().peekPanel().frame();
    controller().cancelIfOutsidePanels(grid.topLeft());
    EXPECT_TRUE(controller().isActive());
    // If the grid covers the centre of the list, a click there would say nothing about the list's
    // own frame.
    if (!grid.contains(list.center())) {
        controller().cancelIfOutsidePanels(list.center());
        EXPECT_TRUE(controller().isActive());
    }
    // The left and top edges belong to the panel, but the right edge already counts as outside.
    controller().cancelIfOutsidePanels(QPointF(grid.right(), grid.top()));
    EXPECT_FALSE(controller().isActive());
}
