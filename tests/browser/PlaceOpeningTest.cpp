/*
 * Commits places to Slack, Claude and a browser and checks what reaches the desktop: posted keys,
 * opened addresses, clicks, element presses, beeps and log notices. Most tests build a window
 * tree, take a target from a scan with placeOf, wrap it with rowOf and pass it to activate. The
 * opener's work runs later, so checks follow settle and, where a delay or a repeated check is
 * involved, advance with the matching interval. Recorded calls, presses and beeps pile up on the
 * fixture, so a test that runs several rounds must clear them or count along.
 */
#include "browser/AccessibilityNavigationActions.h"
#include "browser/SidebarSources.h"
#include "browser/SlackSidebar.h"
#include "browser/SyntheticOpener.h"

#include "platform/sim/SimSound.h"
#include "support/SimDesktopTest.h"
#include "support/SimSidebar.h"
#include "windows/L10n.h"

#include <QRegularExpression>

// Committed places of Slack and Claude windows and pages of a browser's history, opened
// through the navigation actions and the synthetic opener on the simulated desktop.
namespace {

using platform::Element;
using Actions = AccessibilityNavigationActions;

const QString slack = QStringLiteral("com.tinyspeck.slackmacgap");
const QString claude = QStringLiteral("com.anthropic.claudefordesktop");
const QString chromium = QStringLiteral("org.chromium.Chromium");
constexpr pid_t slackPid = 70, claudePid = 71, browserPid = 72, editorPid = 73;
constexpr uint32_t slackNumber = 1, claudeNumber = 2;
const QString channelLink = QStringLiteral("slack://channel?team=T01&id=C01");

class PlaceOpeningTest : public SimDesktopTest {
protected:
    // The editor is put in front at the start, so a test can tell whether an action brought Slack
    // or Claude forward or left the front alone.
    PlaceOpeningTest()
    {
        platform::Sound::install(&sound);
        launch(slackPid, slack);
        launch(claudePid, claude);
        launch(browserPid, chromium);
        launch(editorPid, "com.example.Editor");
        desktop().openWindow(editorPid, 9, {.title = "notes"});
        desktop().setFrontmost(editorPid, false);
    }
    ~PlaceOpeningTest() override
    {
        // The order matters: the actions go first, settle then runs what is still queued while the
        // sound and the members used by press handlers exist, and only then is the sound taken
        // out, because the installed pointer leads to a member of this fixture.
        actions.reset();
        settle();
        platform::Sound::install(nullptr);
        // The localization object is shared by the whole process, so a language chosen in one test
        // would otherwise carry over into the next.
        L10n::shared().select(AppLanguage::system);
    }

    // The window element is looked up by number at the time of the call, so the tree must have
    // been built before a row is made for it.
    WindowItem rowOf(pid_t pid, const QString& bundleID, uint32_t number, const BrowserNavigationTarget& target)
    {
        WindowItem row;
        row.id = number;
        row.pid = pid;
        row.bundleID = bundleID;
        row.element = desktop().window(number);
        row.browserTarget = target;
        return row;
    }
    // The place of that title in a fresh scan of the window, as the provider gives it.
    BrowserNavigationTarget placeOf(uint32_t number, const QString& bundleID, const QString& title)
    {
        // A scan that finds no place gives nullopt. It is turned into an empty list here, so that
        // the Slack step and the search by title still run.
        const Element window = desktop().window(number);
        QList<BrowserNavigationTarget> targets =
            SidebarSources::scan(window, SidebarSources::style(bundleID)).value_or(QList<BrowserNavigationTarget>());
        // For Slack the scanned rows are not the whole list: this step adds the fixed views, under
        // their names in the selected language, and takes in the channels noted in recents. The
        // first test finds the unread view this way although its sidebar holds only "general".
        if (bundleID == slack)
            targets = SidebarSources::slackTargets(window, std::nullopt, targets, recents);
        for (const BrowserNavigationTarget& target : targets) {
            if (target.title == title)
                return target;
        }
        // A missing title fails the test without stopping it, and the caller goes on with an empty
        // target.
        ADD_FAILURE() << "no place " << title.toStdString();
        return {};
    }
    // The prefix is escaped and tied to the start of the line, so "key" selects records such as
    // "key 70 0 ..." and not a record that merely contains the word. The order of the calls is
    // kept.
    QStringList calls(const QString& prefix)
    {
        return desktop().calls().filter(QRegularExpression("^" + QRegularExpression::escape(prefix)));
    }
    // The record a posted shortcut leaves: process, key code, modifier flags. keyCall(17)
    // therefore begins with "key 70 17". Comparing whole lists of these also catches a second or a
    // misdirected key.
    QString keyCall(int key) const
    {
        return QStringLiteral("key %1 %2 %3").arg(slackPid).arg(key).arg(SyntheticOpener::viewShortcutFlags);
    }
    // A Slack window whose sidebar holds the given rows.
    void slackWindow(const QList<Element>& rows, const QList<Element>& more = {})
    {
        tree.window(slackNumber, QList<Element>{tree.group({tree.node("AXOutline", {}, rows)})} + more,
                    "general - Team - Slack");
    }
    // A sidebar row whose group child notes its press, as Slack's rows take clicks.
    Element slackRow(const QString& title)
    {
        // The handler sits on the group and not on the row. It captures the title by value, since
        // it runs long after slackRow has returned.
        const Element pressable = tree.node("AXGroup");
        desktop().onAction(pressable, "AXPress", [this, title] {
            pressed.append(title);
            return platform::AXError::success;
        });
        return tree.titled("AXRow", title, {}, {pressable});
    }
    QStringList navigationLines() { return log().messages("navigation"); }

    platform::sim::SimSound sound;
    // Works on the test's own settings. A channel noted here is seen by the next placeOf, which
    // passes this object on.
    PlaceRecents recents{settings()};
    SimSidebar tree{desktop(), slackPid};
    // Titles of the pressed rows in the order of the presses, filled by the handlers that slackRow
    // installs.
    QStringList pressed;
    // The callback answers nullopt whatever it is asked, so activation has to succeed here without
    // any help from it.
    std::unique_ptr<Actions> actions =
        std::make_unique<Actions>([](const Element&, const QList<BrowserNavigationTarget>&) { return std::nullopt; });
};

} // namespace

TEST_F(PlaceOpeningTest, AFixedViewIsOpenedByItsShortcutOnceSlackIsInFrontInEitherLanguage)
{
    slackWindow({slackRow("general")});
    // The view is looked up by its translated title in each round, while the expected key stays
    // the same: the shortcut must not depend on the language.
    for (const AppLanguage language : {AppLanguage::japanese, AppLanguage::english}) {
        L10n::shared().select(language);
        desktop().clearCalls();
        // The round before left Slack in front. Without this line the second round would skip the
        // wait for Slack that the test is about.
        desktop().setFrontmost(editorPid, false);
        actions->activate(rowOf(slackPid, slack, slackNumber, placeOf(slackNumber, slack, L10n::text("未読メッセージ"))));
        settle();
        advance(SyntheticOpener::frontmostCheckInterval);
        EXPECT_EQ(calls("key"), QStringList{keyCall(0)}) << "language " << int(language);
    }
    EXPECT_TRUE(pressed.isEmpty()) << "no row is pressed for a view";
    EXPECT_EQ(sound.beeps, 0);
}

TEST_F(PlaceOpeningTest, ANewerSwitchWhileSlackComesToTheFrontPostsNothing)
{
    bool current = true;
    // The closure reads the flag by reference, so clearing the flag later supersedes a request
    // that is already waiting.
    SyntheticOpener::openSlackView(17, slackPid, [&current] { return current; });
    settle();
    advance(SyntheticOpener::frontmostCheckInterval * 3);
    // From here on Slack is in front and only the flag holds the key back. The empty call list
    // thus shows that the request asks again whether it is current before it posts.
    current = false;
    desktop().setFrontmost(slackPid, false);
    advance(1.5);
    EXPECT_TRUE(calls("key").isEmpty());
    EXPECT_EQ(sound.beeps, 0) << "a superseded switch ends silently";

    // Slack already in front: posted at once.
    SyntheticOpener::openSlackView(17, slackPid, [] { return true; });
    // Time is not advanced here, so an opener that let one interval pass before its first check
    // would fail.
    settle();
    EXPECT_EQ(calls("key"), QStringList{keyCall(17)});
}

TEST_F(PlaceOpeningTest, KeysWaitForSlacksWindowToHoldTheKeyboardAndAreNeverPostedElsewhere)
{
    desktop().setFrontmost(slackPid, false);
    // Slack is in front, but another window still holds the keyboard: nothing is posted.
    desktop().refuseKeys(true);
    SyntheticOpener::openSlackView(0, slackPid, [] { return true; });
    settle();
    advance(SyntheticOpener::frontmostCheckInterval * 3);
    EXPECT_TRUE(calls("key").isEmpty());
    // Once its window has the keyboard, the shortcut goes, once.
    desktop().refuseKeys(false);
    advance(SyntheticOpener::frontmostCheckInterval);
    EXPECT_EQ(calls("key"), QStringList{keyCall(0)});
    // Two more seconds without a second key show that the repeated check ends once the shortcut
    // has been posted.
    advance(2);
    EXPECT_EQ(calls("key").size(), 1);
    EXPECT_EQ(sound.beeps, 0);

    // Never: one notice and one beep after the wait, and no key.
    desktop().clearCalls();
    // Slack stays in front throughout, so the refused keyboard is the only thing that can hold the
    // shortcut back until the wait runs out.
    desktop().refuseKeys(true);
    SyntheticOpener::openSlackView(0, slackPid, [] { return true; });
    settle();
    advance(2);
    EXPECT_TRUE(calls("key").isEmpty());
    EXPECT_EQ(navigationLines(), QStringList{SyntheticOpener::shortcutNotPosted});
    EXPECT_EQ(sound.beeps, 1);
}

TEST_F(PlaceOpeningTest, DraftsIsPressedInTheSidebarAfterShowingHome)
{
    // The sidebar starts without a Drafts row. Pressing Home replaces the outline's children,
    // which makes the row appear only for a later attempt.
    const Element outline = tree.node("AXOutline", {}, {slackRow("general")});
    const Element home = tree.titled("AXRadioButton", "Home");
    desktop().onAction(home, "AXPress", [&] {
        // The row's title ends in a count, so looking for a title equal to the bare name would
        // miss it.
        desktop().setAttribute(outline, "AXChildren", QList<Element>{slackRow("Drafts & sent 2"), slackRow("general")});
        return platform::AXError::success;
    });
    tree.window(slackNumber, {tree.group({tree.node("AXTabGroup", {}, {home})}), tree.group({outline})},
                "general - Team - Slack");
    actions->activate(rowOf(slackPid, slack, slackNumber, placeOf(slackNumber, slack, L10n::text("下書き＆送信済み"))));
    settle();
    EXPECT_TRUE(pressed.isEmpty()) << "the first scan found no Drafts row, so Home was shown";
    // One interval brings the next attempt, which scans the sidebar again and now finds the row
    // that Home revealed.
    advance(SyntheticOpener::draftsAttemptInterval);
    EXPECT_EQ(pressed, QStringList{"Drafts & sent 2"});
    EXPECT_TRUE(navigationLines().isEmpty());
    EXPECT_EQ(sound.beeps, 0);
    EXPECT_TRUE(calls("key").isEmpty());
}

TEST_F(PlaceOpeningTest, ADraftsRowNeverFoundEndsWithOneNoticeAndOneBeep)
{
    slackWindow({slackRow("general")});
    SyntheticOpener::openSlackDrafts(desktop().window(slackNumber), slackPid, [] { return true; });
    desktop().setFrontmost(slackPid, false);
    // Runs two intervals past the last permitted attempt, so that an extra retry, a second notice
    // or a second beep would still show up in the checks below.
    advance(SyntheticOpener::draftsAttemptInterval * (SyntheticOpener::draftsAttempts + 2));
    EXPECT_EQ(navigationLines(), QStringList{SyntheticOpener::draftsNotFound});
    EXPECT_EQ(sound.beeps, 1);
    EXPECT_TRUE(pressed.isEmpty());
}

TEST_F(PlaceOpeningTest, AddressesGoOnlyToTheApplicationsThatOpenThem)
{
    // An address, the process it is meant for, and whether exactly one open call is expected.
    struct Case {
        const char* address;
        pid_t pid;
        bool opened;
    };
    // The same channel link is refused for the browser and accepted for Slack, so scheme and
    // application are judged together. Slack's own scheme is not enough either: the "open" link is
    // refused. Process 4242 was never launched, so even a web address goes nowhere.
    const Case cases[] = {
        {"https://example.org/page", browserPid, true},
        {"http://example.org/", browserPid, true},
        {"ftp://example.org/file", browserPid, false},
        {"slack://channel?team=T01&id=C01", browserPid, false},
        {"slack://channel?team=T01&id=C01", slackPid, true},
        {"slack://open?team=T01", slackPid, false},
        {"file:///etc/passwd", slackPid, false},
        {"not an address", browserPid, false},
        {"https://example.org/", 4242, false},
    };
    // The sound's counter is not reset between cases, so the expected number grows along with it:
    // one beep for each refused address, 6 after all nine cases.
    int beeps = 0;
    for (const Case& c : cases) {
        desktop().clearCalls();
        SyntheticOpener::openURL(QString::fromLatin1(c.address), c.pid);
        settle();
        const QStringList opened = calls("open");
        EXPECT_EQ(opened.size(), c.opened ? 1 : 0) << c.address;
        if (!c.opened)
            ++beeps;
        EXPECT_EQ(sound.beeps, beeps) << c.address;
    }
}

TEST_F(PlaceOpeningTest, ARecentChannelIsHandedToSlackWithoutRaisingAWindow)
{
    slackWindow({slackRow("general")});
    // Noted before placeOf runs, so the target for "general" carries the link and is opened by
    // address instead of by a press on its row.
    recents.note({"general", channelLink});
    actions->activate(rowOf(slackPid, slack, slackNumber, placeOf(slackNumber, slack, "general")));
    settle();
    // Gives a delayed raise or press time to happen, as the checks below are mainly about things
    // that must not occur.
    advance(1);
    EXPECT_EQ(calls("open"), QStringList{QStringLiteral("open %1 %2").arg(channelLink).arg(slackPid)});
    EXPECT_TRUE(calls("activate").isEmpty());
    EXPECT_EQ(desktop().frontmostPid(), editorPid);
    EXPECT_TRUE(pressed.isEmpty());
}

TEST_F(PlaceOpeningTest, AClaudeConversationIsFoundAgainAndPressed)
{
    // The fixture's tree belongs to Slack's process, so Claude's elements need a builder of their
    // own.
    SimSidebar claudeTree(desktop(), claudePid);
    QStringList pressedButtons;
    // Each call makes a new button, even for a title used before. In the changed list below "Trip
    // plan" is therefore a different element, while the Recipes button is the very one that was
    // scanned.
    const auto conversation = [&](const QString& title) {
        const Element button = claudeTree.titled("AXButton", title);
        desktop().onAction(button, "AXPress", [&pressedButtons, title] {
            pressedButtons.append(title);
            return platform::AXError::success;
        });
        return button;
    };
    const Element recentsList = claudeTree.group({conversation("Trip plan"), conversation("Recipes")});
    claudeTree.window(claudeNumber, {claudeTree.node("AXGroup", {{"AXSubrole", QStringLiteral("AXLandmarkComplementary")}},
        {claudeTree.group({claudeTree.group({claudeTree.node("AXHeading", {{"AXValue", 3.0}}, {claudeTree.text("Recents")}),
                                             recentsList})})})});
    const BrowserNavigationTarget recipes = placeOf(claudeNumber, claude, "Recipes");
    // The list changes before the press: the place is found by its element, not its position.
    desktop().setAttribute(recentsList, "AXChildren",
                           QList<Element>{conversation("New chat"), recipes.element, conversation("Trip plan")});
    actions->activate(rowOf(claudePid, claude, claudeNumber, recipes));
    settle();
    // The press does not come with the activation itself but after this delay, and by then Claude
    // has been brought to the front.
    advance(Actions::firstStepDelay);
    EXPECT_EQ(pressedButtons, QStringList{"Recipes"});
    EXPECT_EQ(desktop().frontmostPid(), claudePid);
    EXPECT_TRUE(navigationLines().isEmpty());
}

TEST_F(PlaceOpeningTest, ASlackRowThatTakesNoPressIsClickedAtItsLeftPartOnlyWhereTheClickLandsOnIt)
{
    // One layout of the row with its expected outcome: the click point, or nullopt where the row
    // must be pressed instead.
    struct Case {
        const char* name;
        double width;      // of the row; 0 for a row without a size
        bool covered;      // another element lies over the row's left part
        bool slackInFront; // Slack is still in front when the row is pressed
        std::optional<QPointF> click;
    };
    // The row starts at (110, 200) and is 28 high, so a click lands at y = 200 + 14 = 214. Its x
    // is the left edge plus half the width, but at most 32: a width of 240 gives 110 + 32 = 142, a
    // width of 40 gives 110 + 20 = 130.
    const Case cases[] = {
        {"a wide row, at most 32 in", 240, false, true, QPointF(142, 214)},
        {"a narrow row, at its middle", 40, false, true, QPointF(130, 214)},
        {"a row under another element", 240, true, true, std::nullopt},
        {"another application in front", 240, false, false, std::nullopt},
        {"a row without a size", 0, false, true, std::nullopt},
    };
    // Each case builds its window under a new number, so no case scans the tree of the one before.
    uint32_t number = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop().clearCalls();
        pressed.clear();
        // A channel row of a section, whose name is a text inside it and which has no group
        // to press.
        SimSidebar::Attributes place{{"AXDisclosureLevel", 1.0}, {"AXPosition", QPointF(110, 200)}};
        if (c.width > 0)
            place.insert("AXSize", QSizeF(c.width, 28));
        const Element label = tree.node("AXStaticText", {{"AXValue", QStringLiteral("general")},
                                                          {"AXPosition", QPointF(110, 200)},
                                                          {"AXSize", QSizeF(std::max(c.width, 1.0), 28)}});
        const Element row = tree.node("AXRow", place, {label});
        // The label fills the same rectangle as a sized row and lies inside it, so an element
        // found at the click point can be the label. The parent link leads from it back to the
        // row.
        desktop().setAttribute(label, "AXParent", row);
        desktop().onAction(row, "AXPress", [this] {
            pressed.append(QStringLiteral("row"));
            return platform::AXError::success;
        });
        QList<Element> above;
        // The cover spans x 100 to 400 and y 190 to 250 and so contains the click point (142,
        // 214). It is appended after the group with the outline.
        if (c.covered)
            above.append(tree.node("AXGroup", {{"AXPosition", QPointF(100, 190)}, {"AXSize", QSizeF(300, 60)}}));
        const Element section = tree.titled("AXRow", "Channels", {{"AXDisclosing", true}, {"AXDisclosed", true}});
        tree.window(number, QList<Element>{tree.group({tree.node("AXOutline", {}, {section, row})})} + above,
                    "general - Team - Slack");
        const Element window = desktop().window(number);
        BrowserNavigationTarget general;
        for (const BrowserNavigationTarget& target : SidebarSources::scan(window, SidebarScanStyle::outline).value_or(
                 QList<BrowserNavigationTarget>())) {
            if (target.title == QStringLiteral("general"))
                general = target;
        }
        ASSERT_TRUE(general.groupToken) << "the row lies in its section";
        actions->activate(rowOf(slackPid, slack, number, general));
        settle();
        ASSERT_EQ(desktop().frontmostPid(), slackPid);
        // Slack has just come to the front, and the press is still waiting for its delay. Changing
        // the front between the two shows that it is examined again at the moment of the press.
        if (!c.slackInFront)
            desktop().setFrontmost(editorPid, false);
        advance(Actions::firstStepDelay);
        if (c.click) {
            // The coordinates are doubles but whole numbers, which arg writes without decimals, as
            // in "click 70 142 214".
            EXPECT_EQ(calls("click"), QStringList{QStringLiteral("click %1 %2 %3").arg(slackPid).arg(c.click->x()).arg(c.click->y())});
            EXPECT_TRUE(pressed.isEmpty());
        } else {
            // No click: the row is pressed as any element is.
            EXPECT_TRUE(calls("click").isEmpty());
            EXPECT_EQ(pressed, QStringList{"row"});
        }
        EXPECT_TRUE(navigationLines().isEmpty()) << navigationLines().join(" | ").toStdString();
        EXPECT_EQ(sound.beeps, 0);
        ++number;
    }
}
