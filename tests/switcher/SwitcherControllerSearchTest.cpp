/*
 * Exercises typing in the open switcher: which rows a query finds, how tiles and the second-level
 * list follow it, and which keys the search takes for itself. Text goes in through the grid's
 * change handler, through editing commands or as key events handed over, and the results are read
 * from the matches, the disabled tiles and the selection. Windows and browser scans may arrive
 * while a query stands, so several tests change them between two queries. Candidates come from the
 * session's tiles, the applications, the windows and the scanned tabs, and a row with the same
 * identifier counts once.
 */
#include "switcher/SwitcherControllerFixture.h"

#include "presentation/SwitcherSearchField.h"
#include "switcher/HotkeyTapKey.h"
#include "switcher/SearchText.h"

#include <functional>

namespace {

// Every test starts in an open session with an empty search begun over three tiles: Alpha 0, Notes
// 1 and the browser 2. The browser's window has two scanned tabs. A test that needs another start
// cancels and opens again.
class SwitcherControllerSearch : public SwitcherControllerFixture {
protected:
    void SetUp() override
    {
        // Without a history tile the grid has just the three application tiles, which the lists of
        // disabled flags count on.
        settings().setBool(SwitcherController::showsPlaceHistoryKey, false);
        app(11, QStringLiteral("com.example.Alpha"));
        app(12, QStringLiteral("com.example.Notes"));
        app(40, chrome);
        alpha = window(11, 101, QStringLiteral("Quarterly report"));
        notes = window(12, 201, QStringLiteral("Café Menu"));
        browser = window(40, 400, QStringLiteral("Docs - Google Chrome"));
        desktop().setFrontmost(11, false);
        publish({alpha, notes, browser});
        // The addresses hold words missing from the titles, such as intro and forecast, so a match
        // on them shows that addresses are searched.
        deliverSnapshot(browser, {tab("t1", "Docs", true, QStringLiteral("https://docs.example/intro")),
                                  tab("t2", "Weather", false, QStringLiteral("https://forecast.example/today"))});
        open();
        controller().beginSearch(std::nullopt);
    }
    // Calls the change handler directly with the whole query, not with the characters added to it.
    void type(const QString& text) { controller().panel().gridView->searchChanged(text); }
    // One flag per tile in grid order, true for a tile the query leaves without a match.
    QList<bool> disabled() const
    {
        QList<bool> flags;
        for (const DisplayItem& item : const_cast<SwitcherControllerSearch*>(this)->controller().panel().gridView->items)
            flags.append(item.isDisabled);
        return flags;
    }
    // Identifiers in match order: app:11 for an application, 11:101:window for a window and
    // 40:400:t2 for a tab, made of process, window number and tab token.
    QStringList matchIDs() const
    {
        QStringList ids;
        for (const WindowItem& row : const_cast<SwitcherControllerSearch*>(this)->controller().searchMatches())
            ids.append(row.switchID());
        return ids;
    }

    WindowItem alpha, notes, browser;
};

} // namespace

TEST_F(SwitcherControllerSearch, everyTermInSomeFieldOfOneRow)
{
    struct Case {
        QString query;
        QStringList expectedTitles; // display names of the matches: an application tile, then its window
    };
    // In the first case one word comes from the title and the other from the address of the same
    // tab. Docs and weather belong to different tabs, so together they find nothing. Case and
    // accents are ignored, and the wide space U+3000 separates terms like an ordinary one.
    const Case cases[] = {
        {QStringLiteral("weather forecast"), {"Weather"}},
        {QStringLiteral("docs weather"), {}},
        {QStringLiteral("CAFE"), {"Café Menu", "Café Menu"}},
        {QStringLiteral("quarterly\u3000REPORT"), {"Quarterly report", "Quarterly report"}},
        {QStringLiteral("intro"), {"Docs"}},
    };
    for (const Case& c : cases) {
        type(c.query);
        QStringList names;
        for (const WindowItem& row : controller().searchMatches())
            names.append(controller().displayName(row));
        EXPECT_EQ(names, c.expectedTitles) << c.query.toStdString();
    }
}

TEST_F(SwitcherControllerSearch, typingOnFindsRowsThatArrivedMeanwhile)
{
    type(QStringLiteral("wea"));
    ASSERT_EQ(matchIDs(), (QStringList{"40:400:t2"}));
    deliverSnapshot(browser, {tab("t1", "Docs", true), tab("t2", "Weather", false), tab("t3", "Weekly weather")});
    // The query only grows, yet t3 was not among the matches for the shorter text. Narrowing those
    // matches alone would miss it.
    type(QStringLiteral("weat"));
    EXPECT_EQ(matchIDs(), (QStringList{"40:400:t2", "40:400:t3"}));
    type(QStringLiteral("weath"));
    EXPECT_EQ(matchIDs(), (QStringList{"40:400:t2", "40:400:t3"}));
}

TEST_F(SwitcherControllerSearch, aTabIsFoundByWhatTheLatestScanFoundAfterAnAnswerLikeTheLast)
{
    const auto docs = tab("t1", "Docs", true, QStringLiteral("https://docs.example/intro"));
    struct Case {
        const char* name;
        BrowserNavigationTarget changed;
        QString query;
    };
    // Each changed tab keeps the token t2, so only its title or address tells the new scan from
    // the one before.
    const Case cases[] = {
        {"the same tab", tab("t2", "Weather", false, QStringLiteral("https://forecast.example/today")), "weather"},
        {"a new title", tab("t2", "Rainfall", false, QStringLiteral("https://forecast.example/today")), "rainfall"},
        {"a new address", tab("t2", "Weather", false, QStringLiteral("https://rain.example/today")), "rain.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the starting scan again, as the previous case left its changed tab behind.
        deliverSnapshot(browser, {docs, tab("t2", "Weather", false, QStringLiteral("https://forecast.example/today"))});
        type(c.query);
        deliverSnapshot(browser, {docs, c.changed});
        // The added space makes the text differ while its terms stay the same, so the search runs
        // again for the same words.
        type(c.query + u' ');
        EXPECT_EQ(matchIDs(), (QStringList{"40:400:t2"}));
    }
}

TEST_F(SwitcherControllerSearch, aRetitledWindowIsFoundByItsNewTitle)
{
    type(QStringLiteral("budget"));
    ASSERT_EQ(matchIDs(), QStringList());
    alpha.title = QStringLiteral("Budget plan");
    // Nothing is typed after this. The standing query has to be applied again when the list
    // arrives, and it finds the application through its window's title as well.
    publish({alpha, notes, browser});
    EXPECT_EQ(matchIDs(), (QStringList{"app:11", "11:101:window"}));
}

TEST_F(SwitcherControllerSearch, applicationsAreFoundOnceInGridOrder)
{
    // Alpha is the application's name and does not occur in the title Quarterly report, so the
    // window is found through its application.
    type(QStringLiteral("alpha"));
    ASSERT_EQ(matchIDs(), (QStringList{"app:11", "11:101:window"}));
    EXPECT_EQ(disabled(), (QList<bool>{false, true, true}));
}

TEST_F(SwitcherControllerSearch, onlySpacesEnableEveryTile)
{
    // Spaces yield no terms, and a query without terms filters nothing.
    type(QStringLiteral("   "));
    EXPECT_EQ(disabled(), (QList<bool>{false, false, false}));
}

TEST_F(SwitcherControllerSearch, aTermOfOneApplicationMovesTheSelectionAndFiltersItsList)
{
    type(QStringLiteral("weather"));
    // The session started on tile 1, Notes, which has no match, so the selection has to move to
    // the browser.
    EXPECT_EQ(controller().selected(), tileOf(40));
    ASSERT_TRUE(controller().peekSession());
    EXPECT_EQ(peekLabels(), (QStringList{"Weather"}));
    EXPECT_EQ(controller().panel().gridView->selected, tileOf(40));
}

TEST_F(SwitcherControllerSearch, aTermThatMatchesNothingDisablesEveryTile)
{
    type(QStringLiteral("zzz"));
    EXPECT_EQ(disabled(), (QList<bool>{true, true, true}));
    // The grid shows no selection at all, and there is no selected item that Return could commit.
    EXPECT_EQ(controller().panel().gridView->selected, -1);
    EXPECT_FALSE(controller().peekSession());
    EXPECT_FALSE(controller().selectedItem());
}

TEST_F(SwitcherControllerSearch, steppingSkipsTilesWithoutMatches)
{
    app(13, QStringLiteral("com.example.Other"));
    const WindowItem other = window(13, 301, QStringLiteral("Weather station"));
    // The fourth application joins the session that is already open.
    publish({alpha, notes, browser, other});
    type(QStringLiteral("weather"));
    const int first = controller().selected();
    const int second = tileOf(13);
    ASSERT_NE(first, second);
    // Only two tiles match weather, so one step reaches the other and the next wraps back over
    // Alpha and Notes.
    controller().step(1);
    EXPECT_EQ(controller().selected(), second);
    controller().step(1);
    EXPECT_EQ(controller().selected(), first);
    type(QStringLiteral("nothing at all"));
    const int before = controller().selected();
    // With every tile disabled there is nowhere to go, and the step must end without moving.
    controller().step(1);
    EXPECT_EQ(controller().selected(), before);
}

TEST_F(SwitcherControllerSearch, editingCommandsDependOnTheQuery)
{
    const int start = controller().selected();
    // The result tells whether the switcher took the command. While the query is empty, left and
    // right move between tiles and a backward delete is taken without effect on the search field.
    EXPECT_TRUE(controller().handleSearchCommand(QStringLiteral("moveRight:")));
    EXPECT_NE(controller().selected(), start);
    EXPECT_TRUE(controller().handleSearchCommand(QStringLiteral("moveLeft:")));
    EXPECT_EQ(controller().selected(), start);
    EXPECT_TRUE(controller().handleSearchCommand(QStringLiteral("deleteBackward:")));
    EXPECT_FALSE(controller().handleSearchCommand(QStringLiteral("selectAll:")));

    // Once there is text, left, right and delete are declined, which leaves them to the field for
    // editing. Up, down and both Tab commands are still taken.
    type(QStringLiteral("e"));
    for (const char* selector : {"moveLeft:", "moveRight:", "deleteBackward:"})
        EXPECT_FALSE(controller().handleSearchCommand(QString::fromLatin1(selector))) << selector;
    for (const char* selector : {"moveUp:", "moveDown:", "insertTab:", "insertBacktab:"})
        EXPECT_TRUE(controller().handleSearchCommand(QString::fromLatin1(selector))) << selector;
}

TEST_F(SwitcherControllerSearch, keysHandedOverDuringTheSearchAreTypedIntoTheField)
{
    // Builds a press from a key code, the characters without modifiers and the modifier flags.
    // Delete and Escape are sent without characters and are told by their code alone.
    const auto handOver = [&](int64_t key, const QString& characters = {}, uint64_t flags = 0) {
        platform::KeyEvent press;
        press.key = key;
        press.flags = flags;
        press.charactersIgnoringModifiers = characters;
        controller().typeInSearch(press);
    };
    // Reads the field itself, so that its text and the controller's query are checked separately.
    const auto field = [&] { return controller().panel().gridView->searchField->text(); };
    handOver(13, QStringLiteral("w"));
    handOver(14, QStringLiteral("e"));
    // The characters arrive as a small a, and the Shift flag has to turn it into the capital.
    handOver(0, QStringLiteral("a"), platform::ModifierFlag::shift);
    handOver(17, QStringLiteral("t"));
    EXPECT_EQ(field(), QStringLiteral("weAt"));
    EXPECT_EQ(controller().searchQuery(), QStringLiteral("weAt")) << "the query goes on, it does not start again";
    EXPECT_EQ(matchIDs().size(), 1);

    handOver(HotkeyTapKey::deleteKey);
    EXPECT_EQ(field(), QStringLiteral("weA"));
    handOver(0, QStringLiteral("a"), platform::ModifierFlag::command);
    // Replaces the selected text, so the query becomes p and not weAp.
    handOver(35, QStringLiteral("p"));
    EXPECT_EQ(controller().searchQuery(), QStringLiteral("p")) << "Command-A selected the text";

    // Escape ends the search but not the session, so a late key finds the switcher active and must
    // still not start a new query.
    handOver(HotkeyTapKey::escape);
    EXPECT_FALSE(controller().searchQuery());
    EXPECT_TRUE(controller().isActive());
    handOver(17, QStringLiteral("t"));
    EXPECT_FALSE(controller().searchQuery()) << "a key handed over behind Escape starts no search";
}

TEST_F(SwitcherControllerSearch, returnOnADisabledTileIsHandledWithoutCommitting)
{
    type(QStringLiteral("zzz"));
    EXPECT_TRUE(controller().handleSearchCommand(QStringLiteral("insertNewline:")));
    EXPECT_TRUE(controller().isActive());

    type(QStringLiteral("weather"));
    // The filtered list has the Weather tab selected, so Return commits that tab and not merely
    // the browser.
    EXPECT_TRUE(controller().handleSearchCommand(QStringLiteral("insertNewline:")));
    EXPECT_FALSE(controller().isActive());
    ASSERT_EQ(navigation.activated.size(), 1);
    EXPECT_EQ(navigation.activated.front().browserTarget->token, QStringLiteral("t2"));
}

TEST_F(SwitcherControllerSearch, escapeLeavesSearchOrClearsAndClosesInKeepOpenMode)
{
    type(QStringLiteral("weather"));
    EXPECT_TRUE(controller().handleSearchCommand(QStringLiteral("cancelOperation:")));
    EXPECT_TRUE(controller().isActive());
    // Leaving the search removes the query altogether, which differs from the empty query expected
    // further down.
    EXPECT_FALSE(controller().searchQuery());
    EXPECT_TRUE(controller().searchMatches().empty());

    // When sessions open with search there is no mode to fall back to: the first Escape empties
    // the query and the second, on an empty query, closes the switcher.
    controller().opensWithSearch = [] { return true; };
    controller().beginSearch(std::nullopt);
    type(QStringLiteral("weather"));
    EXPECT_TRUE(controller().handleSearchCommand(QStringLiteral("cancelOperation:")));
    EXPECT_TRUE(controller().isActive());
    EXPECT_EQ(controller().searchQuery(), QString());
    EXPECT_TRUE(controller().handleSearchCommand(QStringLiteral("cancelOperation:")));
    EXPECT_FALSE(controller().isActive());
}

TEST_F(SwitcherControllerSearch, clicksWhileTheQueryHoldsText)
{
    type(QStringLiteral("weather"));
    desktop().clearCalls();
    // Alpha has no match, so a click on its disabled tile does nothing and the session stays open.
    controller().panel().gridView->onClick(tileOf(11));
    EXPECT_TRUE(controller().isActive());
    controller().panel().gridView->onClick(tileOf(40));
    EXPECT_FALSE(controller().isActive());
    // A click on a tile activates the application alone. The Weather row selected in the list is
    // not opened.
    EXPECT_EQ(desktop().calls(), (QStringList{"activate 40"}));
    EXPECT_TRUE(navigation.activated.isEmpty());
}

TEST_F(SwitcherControllerSearch, droppedRowsAndTheHistoryTileAreNeverFound)
{
    type(QStringLiteral("weather"));
    controller().closeSelected(); // the selected Weather tab
    ASSERT_EQ(navigation.closeRequests.size(), 1);
    // The close is answered later. Only a successful answer drops the row.
    navigation.finishClose(true);
    settle();
    // No new scan has come, so the last one still contains the tab. The search has to leave out
    // the dropped row itself.
    type(QStringLiteral("weather"));
    EXPECT_TRUE(controller().searchMatches().empty());

    // The history tile is passed in directly, since this session has none with the setting off.
    const SwitcherController::Rows found = controller().searchableCandidates({SwitcherController::historyTile()});
    EXPECT_TRUE(std::none_of(found.begin(), found.end(), [](const WindowItem& row) { return row.isHistory; }));
}

TEST_F(SwitcherControllerSearch, aFieldThatCannotTakeTheKeyboardLeavesSearchMode)
{
    controller().cancel();
    open();
    // A disabled field cannot take keyboard focus, so beginning the search has to be undone while
    // the session stays open.
    controller().panel().gridView->searchField->setEnabled(false);
    controller().beginSearch(std::nullopt);
    EXPECT_FALSE(controller().searchQuery());
    EXPECT_TRUE(controller().isActive());
}

TEST_F(SwitcherControllerSearch, aRowNamedTwiceIsSearchedOnceWhereItComesFirst)
{
    const BrowserNavigationTarget weather = tab("t2", "Weather");
    // The scan names t2 twice with different titles, and only one row may result.
    deliverSnapshot(browser, {tab("t1", "Docs", true), weather, tab("t2", "Weather again")});
    WindowItem weatherRow = browser;
    weatherRow.browserTarget = weather;
    const auto searched = [&](const SwitcherController::Rows& session) {
        QStringList ids;
        for (const WindowItem& row : controller().searchableCandidates(session))
            ids.append(row.switchID());
        return ids;
    };
    // With no session rows, applications come first, then the windows, then the tabs. Rows of a
    // session go ahead of all these and are left out at their later place.
    const QStringList windowsAndTabs{"11:101:window", "12:201:window", "40:400:window", "40:400:t1", "40:400:t2"};
    const QStringList applications{"app:11", "app:12", "app:40"};
    EXPECT_EQ(searched({}), applications + windowsAndTabs);
    // A session tile that is one of the window's tabs, and the window itself.
    EXPECT_EQ(searched({weatherRow, browser}),
              QStringList({"40:400:t2", "40:400:window"}) + applications +
                  QStringList({"11:101:window", "12:201:window", "40:400:t1"}));
    // The same window listed twice.
    publish({alpha, notes, browser, browser});
    EXPECT_EQ(searched({}), applications + windowsAndTabs);
}

// Lets the panel wait so that an index can be made before the first key, changes something, and
// compares the matches with a search made from nothing.
TEST_F(SwitcherControllerSearch, anIndexMadeWhileThePanelWaitsFindsWhatOneMadeAtTheKeyFinds)
{
    // What the session's rows and the windows' tabs give, looked through from scratch.
    const auto foundAfresh = [&](const QString& query) {
        const QStringList terms = SearchText::terms(query);
        QStringList ids;
        // Needs an open session, whose rows are candidates too.
        for (const WindowItem& row : controller().searchableCandidates(*controller().session()))
            if (controller().matchesSearch(row, terms))
                ids.append(row.switchID());
        return ids;
    };
    struct Case {
        const char* change;
        std::function<void()> make;
        QString query;
        QStringList found;
    };
    // The cases share one desktop and run in this order, so changes add up: the window that opens
    // is published next to Alpha under its new title Budget plan.
    const Case cases[] = {
        {"nothing changes", [] {}, QStringLiteral("cafe"), {"app:12", "12:201:window"}},
        {"a scan finds another tab",
         [&] { deliverSnapshot(browser, {tab("t1", "Docs", true), tab("t2", "Weather"), tab("t3", "Weekly weather")}); },
         QStringLiteral("weather"), {"40:400:t2", "40:400:t3"}},
        {"a window is retitled",
         [&] {
             alpha.title = QStringLiteral("Budget plan");
             publish({alpha, notes, browser});
         },
         QStringLiteral("budget"), {"app:11", "11:101:window"}},
        {"a window opens",
         [&] {
             app(13, QStringLiteral("com.example.Station"));
             publish({alpha, notes, browser, window(13, 301, QStringLiteral("Weather station"))});
         },
         QStringLiteral("station"), {"app:13", "13:301:window"}},
        {"a window is minimized from the panel",
         [&] {
             // Minimizing acts on the selected tile, so Notes is selected first. Afterwards
             // neither its window nor its application may be found.
             controller().select(tileOf(12));
             controller().minimizeSelected();
             settle();
         },
         QStringLiteral("cafe"), {}},
    };
    for (const Case& c : cases) {
        controller().cancel();
        open();
        controller().beginSearch(std::nullopt);
        // The panel waits for the first key long enough to make the index, then again after the change.
        advance(1);
        c.make();
        advance(1);
        type(c.query);
        EXPECT_EQ(matchIDs(), c.found) << c.change;
        // The fixed list shows that the right rows are found, the fresh search that the prepared
        // index agrees with it in content and order.
        EXPECT_EQ(matchIDs(), foundAfresh(c.query)) << c.change;
    }
}
