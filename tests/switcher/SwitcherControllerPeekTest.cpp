/*
 * Exercises the second-level list that opens beside the tile grid, in which the selected tile's
 * windows, tabs or recorded places appear as rows. A test launches applications, opens their
 * windows, publishes the list and only then records visits or delivers browser scans. Opening a
 * session turns that state into tiles and rows, which the test reads back as labels, selection and
 * panel visibility. The settings decide whether a history tile leads the grid and how browser rows
 * are ordered, so tests set them before they rely on tile positions.
 */
#include "switcher/SwitcherControllerFixture.h"

#include "switcher/CandidateDisplayLimit.h"
#include "windows/L10n.h"

namespace {

// Alpha has one window, Beta three and Gamma none. With Alpha in front and the history tile off,
// the tiles are Alpha 0, Beta 1 and Gamma 2, and a new session starts on Beta.
class SwitcherControllerPeek : public SwitcherControllerFixture {
protected:
    void SetUp() override
    {
        // A history tile would take index 0 and shift the fixed tile indices used below by one.
        settings().setBool(SwitcherController::showsPlaceHistoryKey, false);
        app(11, QStringLiteral("com.example.Alpha"));
        app(12, QStringLiteral("com.example.Beta"));
        app(13, QStringLiteral("com.example.Gamma"));
        alpha = window(11, 101, QStringLiteral("Alpha"));
        first = window(12, 201, QStringLiteral("Beta one"));
        second = window(12, 202, QStringLiteral("Beta two"));
        third = window(12, 203, QStringLiteral("Beta three"));
        desktop().setFrontmost(11, false);
    }
    // Extra windows go behind the four standard ones, so the published order of those stays the
    // same for every test.
    void publishAll(Rows extra = {})
    {
        Rows list{alpha, first, second, third};
        list.insert(list.end(), extra.begin(), extra.end());
        publish(list);
    }

    // Not const, because a test may retitle a window and publish the list again.
    WindowItem alpha, first, second, third;
};

} // namespace

TEST_F(SwitcherControllerPeek, followsTheSelectionAndOpensOnTheMostRecentRow)
{
    publishAll();
    // The visit lifts Beta two over Beta one, while the unvisited rows keep their published order:
    // one, two, three becomes two, one, three.
    controller().noteVisit(second);
    open();
    EXPECT_EQ(selectedTileLabel(), QStringLiteral("Beta"));
    ASSERT_TRUE(controller().peekSession());
    EXPECT_EQ(peekLabels(), (QStringList{"Beta two", "Beta one", "Beta three"}));
    EXPECT_EQ(peekSelectedLabel(), QStringLiteral("Beta two"));
    EXPECT_TRUE(controller().peekPanel().isVisible());

    // Tile 2 is Gamma, which has no window, so the list has to close when the selection arrives
    // there.
    controller().select(2);
    EXPECT_FALSE(controller().peekSession());
    EXPECT_FALSE(controller().peekPanel().isVisible());
}

TEST_F(SwitcherControllerPeek, rowSteppingClampsOrWraps)
{
    const WindowItem fourth = window(12, 204, QStringLiteral("Beta four"));
    const WindowItem fifth = window(12, 205, QStringLiteral("Beta five"));
    publishAll({fourth, fifth});
    open();
    // Five rows make 0 to 4 the valid range, on which the expected values below depend.
    ASSERT_EQ(controller().peekSession()->size(), 5u);
    struct Case {
        int from;
        int delta;
        bool wraps;
        int expected;
    };
    // From row 4 a step of 1 would reach 5: it stays at 4 without wrapping and goes to 0 with it.
    // From row 2 a step of 7 would reach 9 and is held at 4.
    const Case cases[] = {{4, 1, false, 4}, {4, 1, true, 0}, {0, -1, false, 0}, {0, -1, true, 4}, {2, 7, false, 4}};
    for (const Case& c : cases) {
        controller().selectPeek(c.from);
        controller().stepRow(c.delta, c.wraps);
        EXPECT_EQ(controller().peekSelected(), c.expected) << c.from << " " << c.delta << " " << c.wraps;
    }
}

TEST_F(SwitcherControllerPeek, goingBackReturnsToTheEntryRow)
{
    publishAll();
    // The visit makes Beta three the row the list opens on, which is the row going back must
    // return to.
    controller().noteVisit(third);
    open();
    EXPECT_EQ(peekSelectedLabel(), QStringLiteral("Beta three"));
    controller().stepRow(1, true);
    EXPECT_NE(peekSelectedLabel(), QStringLiteral("Beta three"));
    controller().goBack();
    EXPECT_EQ(peekSelectedLabel(), QStringLiteral("Beta three"));

    // The entry row was closed: going back leaves the selection where it is.
    controller().closeSelected();
    // Read after the close, since closing may itself move the selection and only the effect of
    // going back is checked here.
    const QString now = peekSelectedLabel();
    controller().goBack();
    EXPECT_EQ(peekSelectedLabel(), now);
}

TEST_F(SwitcherControllerPeek, aTileWithNothingToListOpensNoPanel)
{
    app(14, QStringLiteral("com.example.Delta"));
    publishAll();
    open();
    // Delta runs without a window and gets the tile after Alpha, Beta and Gamma.
    controller().select(3);
    EXPECT_EQ(selectedTileLabel(), QStringLiteral("Delta"));
    EXPECT_FALSE(controller().peekSession());
    EXPECT_FALSE(controller().peekPanel().isVisible());
}

TEST_F(SwitcherControllerPeek, aLongTabStripShowsTheLimitAndItsNotice)
{
    app(40, chrome);
    const WindowItem browser = window(40, 400, QStringLiteral("Tab 0 - Google Chrome"));
    publishAll({browser});
    QList<BrowserNavigationTarget> tabs;
    for (int index = 0; index < 350; ++index)
        tabs.append(tab(QStringLiteral("t%1").arg(index), QStringLiteral("Tab %1").arg(index), index == 0));
    deliverSnapshot(browser, tabs);
    open();
    controller().select(tileOf(40));
    ASSERT_TRUE(controller().peekSession());
    // Only 200 of the 350 tabs become rows, while the total still counts them all so that the
    // notice can name both numbers.
    EXPECT_EQ(controller().peekSession()->size(), 200u);
    EXPECT_EQ(controller().peekTotalCount(), 350);
    EXPECT_EQ(controller().peekPanel().gridView->overflowNotice, CandidateDisplayLimit::notice(350, 200));
    // The comparison above would also hold if both texts were empty.
    EXPECT_FALSE(controller().peekPanel().gridView->overflowNotice.isEmpty());
}

TEST_F(SwitcherControllerPeek, historyPagesThatAreNotOpenFollowTheBrowsersRows)
{
    app(40, chrome);
    const WindowItem browser = window(40, 400, QStringLiteral("Inbox (3) - Google Chrome"));
    publishAll({browser});
    deliverSnapshot(browser, {tab("t1", "Inbox (3)", true, QStringLiteral("https://mail.example/"))});
    // Inbox (12) differs from the open tab only in its counter and the second page has the open
    // tab's address, so both are left out. News (1) and News (2) count as one page, of which the
    // first stays.
    QList<BrowserInfoProvider::HistoryEntry> pages{
        {QStringLiteral("Inbox (12)"), QStringLiteral("https://mail.example/old")},
        {QStringLiteral("Open by address"), QStringLiteral("https://mail.example/")},
        {QStringLiteral("News (1)"), QStringLiteral("https://news.example/a")},
        {QStringLiteral("News (2)"), QStringLiteral("https://news.example/b")},
    };
    for (int index = 0; index < 12; ++index)
        pages.append({QStringLiteral("Page %1").arg(index), QStringLiteral("https://site.example/%1").arg(index)});
    provider->deliverHistory(40, pages);
    settle();

    struct Case {
        bool tree;
        int rows;
        int firstIndent;
    };
    // Ten pages fit: News (1) and Page 0 to Page 8. Had News (2) been kept as well, the last would
    // be Page 7. Without recency order a history group row precedes them and they are indented by
    // one.
    for (const Case c : {Case{false, 1 + 1 + 10, 1}, Case{true, 1 + 10, 0}}) {
        settings().setBool(SwitcherController::treeRecencyOrderKey, c.tree);
        const Rows rows = controller().historyRows(40);
        ASSERT_EQ(int(rows.size()), c.rows - 1) << c.tree;
        // Drops the group row where there is one, so that both cases compare the pages alone.
        const Rows pagesOnly = c.tree ? rows : Rows(rows.begin() + 1, rows.end());
        EXPECT_EQ(pagesOnly.front().browserTarget->title, QStringLiteral("News (1)"));
        EXPECT_EQ(pagesOnly.front().treeIndent, c.firstIndent);
        EXPECT_EQ(pagesOnly.back().browserTarget->title, QStringLiteral("Page 8"));
        if (!c.tree) {
            EXPECT_EQ(rows.front().browserTarget->token, QStringLiteral("history"));
            EXPECT_EQ(rows.front().browserTarget->kind, Kind::group);
        }
    }
}

TEST_F(SwitcherControllerPeek, theHistoryTileShowsTheSelectedPlace)
{
    settings().setBool(SwitcherController::showsPlaceHistoryKey, true);
    publishAll();
    EXPECT_EQ(controller().historyTileLabel(), controller().historyTile().title);
    controller().noteVisit(first);
    controller().noteVisit(third);
    open();
    // A recorded place makes the session start on the history tile rather than on an application.
    EXPECT_EQ(controller().selected(), 0);
    ASSERT_TRUE(controller().peekSession());
    EXPECT_EQ(peekLabels(), (QStringList{"Beta three", "Beta one"}));
    EXPECT_EQ(tileLabels().front(), QStringLiteral("Beta three"));
    // Moves from Beta three to Beta one. The tile in the grid has to follow the row, as its label
    // names the selected place.
    controller().stepRow(1, false);
    EXPECT_EQ(controller().panel().gridView->items.front().label, QStringLiteral("Beta one"));
    EXPECT_EQ(controller().peekPanel().gridView->items.front().listTrailing, QStringLiteral("Beta"));
}

TEST_F(SwitcherControllerPeek, theHistoryListShowsAPlaceAsItIsListedNow)
{
    settings().setBool(SwitcherController::showsPlaceHistoryKey, true);
    publishAll();
    controller().noteVisit(third);
    open();
    ASSERT_EQ(peekLabels(), (QStringList{"Beta three"}));
    controller().cancel();
    // The place was recorded under the old title. The next session must find the window again and
    // show the title it has now.
    third.title = QStringLiteral("Beta renamed");
    publishAll();
    open();
    EXPECT_EQ(peekLabels(), (QStringList{"Beta renamed"}));
}

TEST_F(SwitcherControllerPeek, theHistoryListFollowsANewScanOfOneWindowOfAProcess)
{
    settings().setBool(SwitcherController::showsPlaceHistoryKey, true);
    app(40, chrome);
    const WindowItem left = window(40, 400, QStringLiteral("A - Google Chrome"));
    const WindowItem right = window(40, 401, QStringLiteral("B - Google Chrome"));
    publishAll({left, right});
    deliverSnapshot(left, {tab("a", "A", true), tab("c", "C")});
    deliverSnapshot(right, {tab("b", "B", true)});
    // Visits are noted from oldest to newest, so B, visited last, heads the list.
    controller().noteVisit(withTarget(left, tab("a", "A", true)));
    controller().noteVisit(withTarget(right, tab("b", "B", true)));
    open();
    ASSERT_EQ(peekLabels(), (QStringList{"B", "A"}));
    controller().cancel();

    // Scans only the right window. The place in the left one must survive, although both belong to
    // process 40.
    deliverSnapshot(right, {tab("b", "B renamed", true)});
    open();
    EXPECT_EQ(peekLabels(), (QStringList{"B renamed", "A"}));
    controller().cancel();

    // Tab a is missing from this scan, so its place goes even though its window is still listed.
    // Tab c does not replace it, as it was not visited.
    deliverSnapshot(left, {tab("c", "C", true)});
    open();
    EXPECT_EQ(peekLabels(), (QStringList{"B renamed"}));
}

TEST_F(SwitcherControllerPeek, changingTheOrderSettingRebuildsTheOpenList)
{
    app(40, chrome);
    const WindowItem browser = window(40, 400, QStringLiteral("B - Google Chrome"));
    publishAll({browser});
    deliverSnapshot(browser, {group("g", "Work"), tab("a", "A", false, std::nullopt, QStringLiteral("g")),
                              tab("b", "B", true)});
    controller().noteVisit(withTarget(browser, tab("b", "B", true)));
    open();
    controller().select(tileOf(40));
    ASSERT_EQ(peekLabels(), (QStringList{"B", "A"}));
    // The session stays open while its rows are rebuilt. B moves from row 0 to row 2, behind the
    // group heading and A, and the selection must go with it.
    controller().setTreeRecencyOrder(false);
    EXPECT_EQ(peekLabels(), (QStringList{"Work", "A", "B"}));
    EXPECT_EQ(peekSelectedLabel(), QStringLiteral("B"));
}

TEST_F(SwitcherControllerPeek, everyRowIsSpokenWithItsKindInTheChosenLanguage)
{
    app(40, chrome);
    const WindowItem browser = window(40, 400, QStringLiteral("B - Google Chrome"));
    publishAll({browser});
    // The helper is given only the group's token. The name, which is part of the spoken text, is
    // set by hand.
    BrowserNavigationTarget grouped = tab("a", "A", false, std::nullopt, QStringLiteral("g"));
    grouped.groupName = QStringLiteral("Work");
    WindowItem application = first;
    application.representsApp = true;
    WindowItem elsewhere = second;
    elsewhere.isOffSpace = true;
    const Rows rows{application,  first, elsewhere, withTarget(browser, group("g", "Work")), withTarget(browser, grouped),
                    controller().historyTile()};
    L10n::shared().select(AppLanguage::english);
    QStringList spoken;
    for (const DisplayItem& item : controller().display(rows))
        spoken.append(item.spokenName);
    // The language is shared by the whole process, so it is put back for the tests that follow.
    L10n::shared().select(AppLanguage::system);
    EXPECT_EQ(spoken, (QStringList{"Beta, App", "Beta one, Window, Beta", "Beta two, Window, Beta, Other Space",
                                   "Work, Group, Chrome", "A, Tabs, Group: Work, Chrome", "History"}));
}
