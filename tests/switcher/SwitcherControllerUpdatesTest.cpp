/*
 * Feeds a switcher controller with window lists, browser tab snapshots, page history and site
 * icons, and checks what an open session, its tab list and the controller's caches hold
 * afterwards. The start is three applications, A, B and C, with A in front; browser tests add
 * process 40 with window 400. An application is launched before its window is made, and the window
 * is published before its tabs, history or icons are delivered. What a test hands to the provider
 * directly is followed by settle() before the result is read. A published list states all windows,
 * so a window closes by being left out.
 */
#include "switcher/SwitcherControllerFixture.h"

#include "switcher/CandidateDisplayLimit.h"

namespace {

class SwitcherControllerUpdates : public SwitcherControllerFixture {
protected:
    void SetUp() override
    {
        // With place history on, the session holds a history tile too, and the tile names and
        // indices expected in most tests would no longer fit. The test of the display limit turns
        // it back on.
        settings().setBool(SwitcherController::showsPlaceHistoryKey, false);
        for (const auto& [pid, name] : {std::pair<pid_t, const char*>{11, "A"}, {12, "B"}, {13, "C"}, {14, "D"}})
            app(pid, QStringLiteral("com.example.") + QLatin1String(name));
        a = window(11, 101, QStringLiteral("A"));
        b = window(12, 201, QStringLiteral("B"));
        c = window(13, 301, QStringLiteral("C"));
        desktop().setFrontmost(11, false);
        // Process 14 ends before the first publish, so tests start from A, B and C. The merge test
        // launches it again as its newcomer.
        desktop().quit(14, false);
        publish({a, b, c});
    }
    // Dereferences the session, so call it only while one is open. The cast is there because this
    // method is const and reaches the controller through the fixture's accessor.
    QStringList tiles() const
    {
        QStringList names;
        for (const WindowItem& tile : *const_cast<SwitcherControllerUpdates*>(this)->controller().session())
            names.append(tile.appName);
        return names;
    }

    // Chrome (process 40) with window 400 holding tabs t1 (active) and t2, listed after a, b and c.
    WindowItem publishBrowser()
    {
        app(40, chrome);
        // The title begins with the label of the active tab, t1, so the window and its first
        // snapshot agree about which tab is showing.
        const WindowItem browser = window(40, 400, QStringLiteral("One - Google Chrome"));
        publish({a, b, c, browser});
        deliverSnapshot(browser, {tab("t1", "One", true), tab("t2", "Two")});
        return browser;
    }
    static QImage redIcon()
    {
        QImage icon(8, 8, QImage::Format_ARGB32);
        // A new QImage has undefined pixels; filling it makes two icons from separate calls
        // compare equal.
        icon.fill(Qt::red);
        return icon;
    }

    WindowItem a, b, c;
};

} // namespace

// The session starts as A, B, C with B selected. C quits and D arrives at the head of the new list
// D, A, B, yet the open session keeps A and B where they are, drops C and appends D. A reorder
// would put another application under the user's selection.
TEST_F(SwitcherControllerUpdates, aMergeKeepsTheOrderAndTheSelectedTile)
{
    open();
    ASSERT_EQ(tiles(), (QStringList{"A", "B", "C"}));
    ASSERT_EQ(controller().selected(), 1);
    desktop().quit(13, false);
    app(14, QStringLiteral("com.example.D"));
    const WindowItem d = window(14, 401, QStringLiteral("D"));
    publish({d, a, b});
    EXPECT_EQ(tiles(), (QStringList{"A", "B", "D"}));
    EXPECT_EQ(controller().selected(), 1);
}

TEST_F(SwitcherControllerUpdates, theSelectedApplicationQuits)
{
    open();
    desktop().quit(12, false);
    publish({a, c});
    EXPECT_EQ(tiles(), (QStringList{"A", "C"}));
    // B stood at index 1 and is gone; the index stays, so the selection passes to C, which moved
    // up into that place.
    EXPECT_EQ(controller().selected(), 1);
    controller().select(1);
    desktop().quit(13, false);
    publish({a});
    // Here the removed tile was the last one: index 1 no longer exists in a list of one, so the
    // selection falls back to 0.
    EXPECT_EQ(controller().selected(), 0);
}

TEST_F(SwitcherControllerUpdates, theOpenListGainsANewTabAfterItsRows)
{
    app(40, chrome);
    const WindowItem browser = window(40, 400, QStringLiteral("One - Google Chrome"));
    publish({a, b, c, browser});
    deliverSnapshot(browser, {tab("t1", "One", true), tab("t2", "Two")});
    open();
    controller().select(tileOf(40));
    controller().selectPeek(1);
    ASSERT_EQ(peekLabels(), (QStringList{"One", "Two"}));
    // The browser now reports Zero first, but rows already on show keep their places and the new
    // one goes below them. Two therefore remains the selected row.
    deliverSnapshot(browser, {tab("t0", "Zero"), tab("t1", "One", true), tab("t2", "Two")});
    EXPECT_EQ(peekLabels(), (QStringList{"One", "Two", "Zero"}));
    EXPECT_EQ(peekSelectedLabel(), QStringLiteral("Two"));
    deliverSnapshot(browser, {tab("t0", "Zero"), tab("t1", "One", true)});
    EXPECT_EQ(peekLabels(), (QStringList{"One", "Zero"}));
    // The selected tab, Two, has closed. As with tiles, the index is kept, and row 1 is now Zero.
    EXPECT_EQ(controller().peekSelected(), 1);
}

TEST_F(SwitcherControllerUpdates, staleAndForeignBrowserResultsAreNotShown)
{
    app(40, chrome);
    const WindowItem browser = window(40, 400, QStringLiteral("One - Google Chrome"));
    publish({a, b, c, browser});
    // Publishing the browser must already have started a request for window 400, and the changed
    // title below must start another. The first number then marks an answer that comes too late.
    const int older = provider->generation(400);
    ASSERT_NE(older, 0);
    WindowItem retitled = browser;
    retitled.title = QStringLiteral("Two - Google Chrome");
    publish({a, b, c, retitled});
    ASSERT_NE(provider->generation(400), older);
    // A new title found in a list waits the default delay, whereas a tab switch signalled by the
    // tab observer is requested with delay 0.
    EXPECT_DOUBLE_EQ(provider->requests.back().delay, BrowserInfoProvider::defaultRefreshDelay);
    // The answer carries the earlier generation as well as the earlier title, and must leave no
    // entry for window 400.
    provider->deliverNavigation(400, BrowserNavigationSnapshot{40, browser.title, {tab("t1", "One", true)}}, older);
    settle();
    EXPECT_FALSE(controller().navigationByWindow().contains(400));

    deliverSnapshot(retitled, {tab("t2", "Two", true)});
    ASSERT_TRUE(controller().navigationByWindow().contains(400));
    // The window number now belongs to another process: its snapshot goes.
    desktop().quit(40, false);
    app(41, chrome);
    // Made as window 401 and then renumbered, so that the list shows number 400 under process 41.
    // A cache that looked at the window number alone would give the new process the tabs of the
    // old one.
    WindowItem reused = window(41, 401, QStringLiteral("Other - Google Chrome"));
    reused.id = 400;
    publish({a, b, c, reused});
    EXPECT_FALSE(controller().navigationByWindow().contains(400));
}

TEST_F(SwitcherControllerUpdates, historyOfAProcessGoesWithIt)
{
    app(40, chrome);
    const WindowItem browser = window(40, 400, QStringLiteral("One - Google Chrome"));
    publish({a, b, c, browser});
    provider->deliverHistory(40, {{QStringLiteral("Page"), QStringLiteral("https://page.example/")}});
    settle();
    ASSERT_TRUE(controller().historyByPid().contains(40));
    desktop().quit(40, false);
    publish({a, b, c});
    EXPECT_FALSE(controller().historyByPid().contains(40));
    // Process numbers can be reused. The new owner of 40 must not inherit the pages read for the
    // browser that had the number before.
    app(40, QStringLiteral("com.example.Other"));
    const WindowItem other = window(40, 402, QStringLiteral("Other"));
    publish({a, b, c, other});
    EXPECT_TRUE(controller().historyRows(40).empty());
}

TEST_F(SwitcherControllerUpdates, aTabSwitchInTheFrontBrowserIsNotedOnce)
{
    app(40, chrome);
    WindowItem browser = window(40, 400, QStringLiteral("One - Google Chrome"));
    desktop().setFrontmost(40, false);
    publish({browser, a, b, c});
    deliverSnapshot(browser, {tab("t1", "One", true), tab("t2", "Two")});
    // The expected ID is built from a tab without the active flag and still matches, so the flag
    // is no part of a tab's identity.
    EXPECT_EQ(controller().observedFront(), withTarget(browser, tab("t1", "One")).switchID());

    ASSERT_TRUE(tabObserver.isWatching(400));
    // Counted after the publish and the snapshot, so the one extra request below can come only
    // from the observer's signal.
    const int requests = int(provider->requests.size());
    tabObserver.selectionChanged(400);
    ASSERT_EQ(int(provider->requests.size()), requests + 1);
    EXPECT_EQ(provider->requests.back().delay, 0);
    browser.title = QStringLiteral("Two - Google Chrome");
    publish({browser, a, b, c});
    deliverSnapshot(browser, {tab("t1", "One"), tab("t2", "Two", true)});
    const QString second = withTarget(browser, tab("t2", "Two")).switchID();
    EXPECT_EQ(controller().observedFront(), second);
    EXPECT_EQ(controller().placeHistory().entries().front().switchID, second);
    const qsizetype entries = controller().placeHistory().entries().size();
    // The same state read a second time is not a new visit: the place history must keep its
    // length.
    deliverSnapshot(browser, {tab("t1", "One"), tab("t2", "Two", true)});
    EXPECT_EQ(controller().placeHistory().entries().size(), entries);
}

TEST_F(SwitcherControllerUpdates, aCommittedTabIsAwaitedForOneSecond)
{
    app(40, chrome);
    const WindowItem browser = window(40, 400, QStringLiteral("One - Google Chrome"));
    desktop().setFrontmost(40, false);
    publish({browser, a, b, c});
    deliverSnapshot(browser, {tab("t1", "One", true), tab("t2", "Two")});
    open();
    controller().select(tileOf(40));
    // The row is looked up by label, so the test doesn't rely on where the list puts the tab.
    // Releasing then commits Two.
    controller().selectPeek(int(peekLabels().indexOf(QStringLiteral("Two"))));
    release();
    const QString committed = withTarget(browser, tab("t2", "Two")).switchID();
    ASSERT_EQ(controller().observedFront(), committed);
    // This scan still names One as active although Two was just committed. Within the waiting time
    // the committed tab wins, or the observed front would jump back to One.
    deliverSnapshot(browser, {tab("t1", "One", true), tab("t2", "Two")});
    EXPECT_EQ(controller().observedFront(), committed);
    // 1.1 seconds exceed the one-second wait, so the same scan is now believed: One becomes the
    // front and no tab is pending any longer.
    advance(1.1);
    deliverSnapshot(browser, {tab("t1", "One", true), tab("t2", "Two")});
    EXPECT_EQ(controller().observedFront(), withTarget(browser, tab("t1", "One")).switchID());
    EXPECT_FALSE(controller().pendingTab());
}

TEST_F(SwitcherControllerUpdates, aSiteIconUpdatesItsRowsInPlace)
{
    const WindowItem browser = publishBrowser();
    open();
    controller().select(tileOf(40));
    // The number of rows before the icon arrives. The same number afterwards shows that the icon
    // was set on an existing row and added none.
    const int presents = controller().peekPanel().gridView->items.size();
    const QImage icon = redIcon();
    provider->deliverTargetIcon(400, 40, QStringLiteral("t2"), icon);
    settle();
    const QString key = withTarget(browser, tab("t2", "Two")).switchID();
    ASSERT_TRUE(controller().targetIcons().contains(key));
    const int row = int(peekLabels().indexOf(QStringLiteral("Two")));
    EXPECT_EQ(controller().peekPanel().gridView->items[row].listFavicon, icon);
    EXPECT_EQ(controller().peekPanel().gridView->items.size(), presents);
    // No listed tab has this ID, so the icon is dropped and the cache still holds just the one for
    // t2.
    provider->deliverTargetIcon(400, 40, QStringLiteral("missing"), icon);
    settle();
    EXPECT_EQ(controller().targetIcons().size(), 1);
}

TEST_F(SwitcherControllerUpdates, aClosedTabsSiteIconGoes)
{
    const WindowItem browser = publishBrowser();
    provider->deliverTargetIcon(400, 40, QStringLiteral("t2"), redIcon());
    settle();
    const QString key = withTarget(browser, tab("t2", "Two")).switchID();
    ASSERT_TRUE(controller().targetIcons().contains(key));
    // Publishing an unchanged list keeps the icon, which ties its removal below to the scan in
    // which t3 has taken the place of t2.
    publish({a, b, c, browser});
    ASSERT_TRUE(controller().targetIcons().contains(key));
    deliverSnapshot(browser, {tab("t1", "One", true), tab("t3", "Three")});
    EXPECT_FALSE(controller().targetIcons().contains(key));
}

// Each case gives t2 an icon and a visit, applies one change and checks that both survive or both
// go. What counts is whether a listed window still holds the tab, not its position or the window's
// title.
TEST_F(SwitcherControllerUpdates, aTabsIconAndVisitLastAsLongAsSomeListedWindowHoldsTheTab)
{
    const WindowItem browser = publishBrowser();
    WindowItem retitled = browser;
    retitled.title = QStringLiteral("Two - Google Chrome");
    const WindowItem first = withTarget(browser, tab("t1", "One"));
    const WindowItem second = withTarget(browser, tab("t2", "Two"));
    struct Case {
        const char* name;
        std::function<void()> change;
        bool kept;
    };
    const Case cases[] = {
        {"a scan without the tab", [&] { deliverSnapshot(browser, {tab("t1", "One", true)}); }, false},
        {"a scan with the tabs swapped", [&] { deliverSnapshot(browser, {tab("t2", "Two"), tab("t1", "One", true)}); }, true},
        {"the list reordered", [&] { publish({browser, a, b, c}); }, true},
        {"the window retitled", [&] { publish({a, b, c, retitled}); }, true},
        {"the window closed", [&] { publish({a, b, c}); }, false},
    };
    for (const Case& scenario : cases) {
        SCOPED_TRACE(scenario.name);
        // Earlier cases may have removed the tab or the window, so both are put back before every
        // case.
        publish({a, b, c, browser});
        deliverSnapshot(browser, {tab("t1", "One", true), tab("t2", "Two")});
        provider->deliverTargetIcon(400, 40, QStringLiteral("t2"), redIcon());
        settle();
        controller().noteVisit(second);
        scenario.change();
        EXPECT_EQ(controller().targetIcons().contains(second.switchID()), scenario.kept);
        // The input puts first ahead of second. Only a remembered visit moves second to the front;
        // once it is forgotten, the given order stands.
        const Rows byVisit = controller().recency().flatSorted({first, second});
        EXPECT_EQ(byVisit.front().switchID(), (scenario.kept ? second : first).switchID());
    }
}

TEST_F(SwitcherControllerUpdates, theHistoryTileIsNotCountedAgainstTheLimit)
{
    settings().setBool(SwitcherController::showsPlaceHistoryKey, true);
    Rows list;
    // Makes one window more than the limit. Process numbers from 1000 and window numbers from
    // 10000 stay clear of those used by SetUp.
    for (int index = 0; index < CandidateDisplayLimit::maximum + 1; ++index) {
        const pid_t pid = 1000 + index;
        app(pid, QStringLiteral("com.example.Many%1").arg(index));
        list.push_back(window(pid, uint32_t(10000 + index), QStringLiteral("W%1").arg(index)));
    }
    publish(list);
    open();
    // The list has maximum + 1 windows, and A, B and C still run without a window in it; the total
    // is three above the list and leaves the history tile out. The session holds maximum
    // candidates plus that tile, hence maximum + 1.
    EXPECT_EQ(controller().candidateTotalCount(), CandidateDisplayLimit::maximum + 4);
    EXPECT_EQ(controller().session()->size(), size_t(CandidateDisplayLimit::maximum + 1));
    EXPECT_EQ(controller().panel().gridView->overflowNotice,
              CandidateDisplayLimit::notice(CandidateDisplayLimit::maximum + 4, CandidateDisplayLimit::maximum));

    // A full session takes no newcomer.
    app(5000, QStringLiteral("com.example.Late"));
    list.push_back(window(5000, 50000, QStringLiteral("Late")));
    publish(list);
    EXPECT_EQ(controller().session()->size(), size_t(CandidateDisplayLimit::maximum + 1));
}

TEST_F(SwitcherControllerUpdates, historyPagesShowTheSiteIconsThatCameWithThemAndOnlyTheirOwn)
{
    publishBrowser();
    const QImage icon = redIcon();
    const QString withIcon = QStringLiteral("Visited");
    const QString withoutIcon = QStringLiteral("Visited without icon");
    provider->deliverHistory(40, {{withIcon, QStringLiteral("https://visited.example/"), icon},
                                  {withoutIcon, QStringLiteral("https://bare.example/")}});
    settle();
    open();
    controller().select(tileOf(40));
    // A missing row yields an empty image, not nullopt. It equals neither the red icon nor
    // nullopt, so a page absent from the list fails the checks instead of passing as a row without
    // an icon.
    const auto favicon = [&](const QString& label) -> std::optional<QImage> {
        const qsizetype row = peekLabels().indexOf(label);
        if (row < 0)
            return QImage();
        return controller().peekPanel().gridView->items[row].listFavicon;
    };
    EXPECT_EQ(favicon(withIcon), icon);
    EXPECT_EQ(favicon(withoutIcon), std::nullopt) << "a plain placeholder, never another page's icon";
    EXPECT_EQ(favicon(QStringLiteral("Two")), std::nullopt) << "an open tab's icon comes only for its tab";

    // The history read again without the icon takes it away.
    provider->deliverHistory(40, {{withIcon, QStringLiteral("https://visited.example/")},
                                  {withoutIcon, QStringLiteral("https://bare.example/")}});
    settle();
    EXPECT_EQ(favicon(withIcon), std::nullopt);
}
