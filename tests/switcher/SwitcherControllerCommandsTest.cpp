/*
 * Runs the commands of the switcher against a simulated desktop and checks tiles, peek rows,
 * window state and beeps. A test opens the switcher, selects a tile or a row, gives a command and
 * lets pending work settle before it looks. Requests to close or open a tab stay unanswered until
 * the test calls finishClose or finishNewTab, so the state in between can be checked too. Several
 * tests then publish the old window list again, because a stale list must not bring back what a
 * command removed.
 */
#include "switcher/SwitcherControllerFixture.h"

namespace {

class SwitcherControllerCommands : public SwitcherControllerFixture {
protected:
    void SetUp() override
    {
        settings().setBool(SwitcherController::showsPlaceHistoryKey, false);
        app(11, QStringLiteral("com.example.Alpha"));
        app(12, QStringLiteral("com.example.Beta"));
        app(13, QStringLiteral("com.example.Gamma"));
        app(40, chrome);
        alpha = window(11, 101, QStringLiteral("Alpha"));
        first = window(12, 201, QStringLiteral("Beta one"));
        second = window(12, 202, QStringLiteral("Beta two"));
        third = window(12, 203, QStringLiteral("Beta three"));
        gamma = window(13, 301, QStringLiteral("Gamma"));
        browser = window(40, 400, QStringLiteral("Docs - Google Chrome"));
        desktop().setFrontmost(11, false);
        publish({alpha, first, second, third, gamma, browser});
        // The browser window shows three peek rows: the group Work, its active tab Docs, and Mail,
        // which belongs to no group.
        deliverSnapshot(browser, {group("g", "Work"), tab("t1", "Docs", true, QStringLiteral("https://docs.example/"),
                                                          QStringLiteral("g")),
                                  tab("t2", "Mail", false, QStringLiteral("https://mail.example/"))});
        settings().setBool(SwitcherController::treeRecencyOrderKey, false);
    }
    // Selecting the tile brings up the peek rows of that application, and the label is then turned
    // into a row index. A failed ASSERT ends only this helper, not the test that called it.
    void selectRow(pid_t pid, const QString& label)
    {
        controller().select(tileOf(pid));
        ASSERT_TRUE(controller().peekSession());
        const QStringList labels = peekLabels();
        ASSERT_TRUE(labels.contains(label)) << label.toStdString();
        controller().selectPeek(int(labels.indexOf(label)));
    }

    WindowItem alpha, first, second, third, gamma, browser;
};

} // namespace

TEST_F(SwitcherControllerCommands, closingAWindowDropsItsRowAndKeepsTheTile)
{
    open();
    selectRow(12, QStringLiteral("Beta two"));
    controller().closeSelected();
    settle();
    EXPECT_FALSE(desktop().isOpen(202));
    EXPECT_EQ(peekLabels(), (QStringList{"Beta one", "Beta three"}));
    // The selection keeps its place: Beta two was at index 1, and Beta three has moved up into it.
    EXPECT_EQ(peekSelectedLabel(), QStringLiteral("Beta three"));
    EXPECT_NE(tileOf(12), -1);
    // This list still contains window 202. The closed row must stay away although the list names
    // it.
    publish({alpha, first, second, third, gamma, browser});
    EXPECT_EQ(peekLabels(), (QStringList{"Beta one", "Beta three"}));
    EXPECT_TRUE(controller().isActive());
}

TEST_F(SwitcherControllerCommands, minimizingATabRowMinimizesItsWindow)
{
    open();
    selectRow(40, QStringLiteral("Mail"));
    // A tab cannot be minimized alone, so the command acts on window 400, which holds it. The peek
    // goes away, but the tile stays.
    controller().minimizeSelected();
    settle();
    EXPECT_TRUE(desktop().isMinimized(400));
    EXPECT_NE(tileOf(40), -1);
    EXPECT_FALSE(controller().peekSession());
}

TEST_F(SwitcherControllerCommands, closingATabSendsOneRequestAndBeepsWhenItStays)
{
    open();
    selectRow(40, QStringLiteral("Mail"));
    controller().closeSelected();
    // The first request is still unanswered, so the second call sends nothing. The row also stays
    // until the answer is known.
    controller().closeSelected();
    EXPECT_EQ(navigation.closeRequests.size(), 1);
    EXPECT_EQ(peekLabels(), (QStringList{"Work", "Docs", "Mail"}));
    // A refused close beeps once and leaves the rows alone. It also ends the wait, so the next
    // call may send a second request.
    navigation.finishClose(false);
    settle();
    EXPECT_EQ(sound.beeps, 1);
    EXPECT_EQ(peekLabels(), (QStringList{"Work", "Docs", "Mail"}));

    controller().closeSelected();
    ASSERT_EQ(navigation.closeRequests.size(), 2);
    navigation.finishClose(true);
    settle();
    EXPECT_EQ(peekLabels(), (QStringList{"Work", "Docs"}));
    EXPECT_EQ(sound.beeps, 1);
}

TEST_F(SwitcherControllerCommands, rowsThatAreNoOpenTabBeep)
{
    app(50, slack);
    WindowItem slackWindow = window(50, 500, QStringLiteral("general - Team - Slack"));
    publish({alpha, first, second, third, gamma, browser, slackWindow});
    deliverSnapshot(slackWindow, {tab("c1", "general", true)});
    provider->deliverHistory(40, {{QStringLiteral("Old page"), QStringLiteral("https://old.example/")}});
    settle();
    open();
    // Work is a group, Old page a history entry and general a row of a Slack window. None is an
    // open browser tab, so each beeps and sends no request.
    for (const auto& [pid, label] : {std::pair<pid_t, QString>{40, "Work"}, {40, "Old page"}, {50, "general"}}) {
        const int before = sound.beeps;
        selectRow(pid, label);
        controller().closeSelected();
        EXPECT_EQ(sound.beeps, before + 1) << label.toStdString();
    }
    EXPECT_TRUE(navigation.closeRequests.isEmpty());
}

TEST_F(SwitcherControllerCommands, hidingRemovesTheTileAndKeepsThePosition)
{
    open();
    controller().select(tileOf(12));
    const int position = controller().selected();
    controller().hideSelectedApp();
    EXPECT_EQ(tileOf(12), -1);
    // With the tile gone, the same index now stands for the tile that followed it.
    EXPECT_EQ(controller().selected(), position);
    EXPECT_TRUE(desktop().calls().contains(QStringLiteral("hide 12")));
    publish({alpha, first, second, third, gamma, browser});
    EXPECT_EQ(tileOf(12), -1);
}

TEST_F(SwitcherControllerCommands, quitTakesTwoPressesOnTheSameItem)
{
    open();
    controller().select(tileOf(13));
    controller().quitSelectedApp();
    ASSERT_TRUE(controller().pendingQuit());
    EXPECT_FALSE(controller().panel().gridView->confirmationNotice.isEmpty());
    // Moving to another item drops the pending quit along with its notice. Coming back starts
    // over, so the next press only asks again and the one after it terminates.
    controller().select(tileOf(12));
    EXPECT_TRUE(controller().panel().gridView->confirmationNotice.isEmpty());
    controller().select(tileOf(13));
    controller().quitSelectedApp();
    EXPECT_TRUE(controller().pendingQuit());
    EXPECT_FALSE(desktop().calls().contains(QStringLiteral("terminate 13")));
    controller().quitSelectedApp();
    EXPECT_TRUE(desktop().calls().contains(QStringLiteral("terminate 13")));
    EXPECT_EQ(tileOf(13), -1);
    EXPECT_FALSE(controller().pendingQuit());
}

TEST_F(SwitcherControllerCommands, finderIsNeverQuit)
{
    app(60, finder);
    open();
    controller().select(tileOf(60));
    // Two presses would quit another application; here even the first leaves nothing pending.
    controller().quitSelectedApp();
    controller().quitSelectedApp();
    EXPECT_FALSE(controller().pendingQuit());
    EXPECT_NE(tileOf(60), -1);
}

TEST_F(SwitcherControllerCommands, hidingTheLastApplicationClosesTheSwitcher)
{
    // With the others gone only Alpha is left, so hiding it empties the session and the switcher
    // has nothing to show.
    for (const pid_t pid : {12, 13, 40})
        desktop().quit(pid, false);
    publish({alpha});
    open();
    ASSERT_EQ(controller().session()->size(), 1u);
    controller().hideSelectedApp();
    EXPECT_FALSE(controller().isActive());
}

TEST_F(SwitcherControllerCommands, newTabOutcomes)
{
    const WindowItem newRow = withTarget(browser, tab("t9", "New Tab", true));
    // released tells whether the modifier goes up before the answer arrives, and opens whether a
    // tab came of the request. activated is the row to switch to, or nullopt if none may be
    // activated.
    struct Case {
        const char* name;
        bool released;
        bool opens;
        bool staysOpen;
        std::optional<QString> activated;
    };
    // When no tab opens, the outcome depends on the modifier. If it was released, the switcher
    // falls back to the selected Mail row; if it is still held, the switcher stays open and
    // activates nothing.
    const Case cases[] = {
        {"released, tab opens", true, true, false, newRow.switchID()},
        {"released, no tab", true, false, false, withTarget(browser, tab("t2", "Mail")).switchID()},
        {"held, tab opens", false, true, false, newRow.switchID()},
        {"held, no tab", false, false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        navigation.activated.clear();
        open();
        selectRow(40, QStringLiteral("Mail"));
        controller().newTabSelected();
        // A second call during the wait must not open a second tab.
        controller().newTabSelected();
        ASSERT_EQ(navigation.openNewTabs(), 1);
        if (c.released)
            release();
        // Letting go of the modifier does not end the session yet, because the row to activate is
        // known only once the answer is in.
        EXPECT_TRUE(controller().isActive());
        navigation.finishNewTab(c.opens ? std::optional<WindowItem>(newRow) : std::nullopt);
        settle();
        EXPECT_EQ(controller().isActive(), c.staysOpen);
        if (c.activated) {
            ASSERT_EQ(navigation.activated.size(), 1);
            EXPECT_EQ(navigation.activated.front().switchID(), *c.activated);
        } else {
            EXPECT_TRUE(navigation.activated.isEmpty());
        }
        // Ends the session that a case has left open.
        controller().cancel();
    }
}

TEST_F(SwitcherControllerCommands, aNewTabAnsweredAfterTheSessionEndedDoesNothing)
{
    open();
    selectRow(40, QStringLiteral("Mail"));
    controller().newTabSelected();
    controller().cancel();
    // The answer brings a valid row, but the session was cancelled, so activating it would pull
    // the user to a tab after they had backed out.
    navigation.finishNewTab(withTarget(browser, tab("t9", "New Tab", true)));
    settle();
    EXPECT_TRUE(navigation.activated.isEmpty());
}

TEST_F(SwitcherControllerCommands, pinningTogglesTheSettingAndTheMark)
{
    settings().setBool(SwitcherController::showsPlaceHistoryKey, true);
    open();
    controller().select(tileOf(13));
    const int index = tileOf(13);
    controller().togglePinSelectedApp();
    EXPECT_EQ(controller().pinnedApps(), (QStringList{"com.example.Gamma"}));
    EXPECT_TRUE(controller().panel().gridView->items[index].pinnedApp);
    // Pinning must not move the tile, which is why the same index can be used for the mark before
    // and after.
    EXPECT_EQ(tileOf(13), index);
    controller().togglePinSelectedApp();
    EXPECT_TRUE(controller().pinnedApps().isEmpty());
    EXPECT_FALSE(controller().panel().gridView->items[index].pinnedApp);
    // The item at index 0 takes no pin here and beeps instead. The count of 1 also shows that the
    // two toggles before it were silent.
    controller().select(0);
    controller().togglePinSelectedApp();
    EXPECT_EQ(sound.beeps, 1);
}
