/*
 * Follows a committed tab or group row from the strip scan to the accessibility calls that select
 * it in a simulated Chromium window. The tests scan the strip into a row, hand it to the
 * navigation actions and then advance the simulated clock, because activation raises the window at
 * once but selects only after a delay. A row is a snapshot, so several tests change the strip
 * after the scan to see which state the actions go by. Results are read from the strip, the
 * recorded calls, the navigation log and the beep count.
 */
#include "browser/AccessibilityNavigationActions.h"
#include "browserdata/BrowserInfoProvider.h"

#include "platform/sim/SimSound.h"
#include "support/SimDesktopTest.h"
#include "support/SimTabStrip.h"

// Committed tabs and groups of a Chromium window on the simulated desktop, selected through
// the navigation actions over real strip scans.
namespace {

using platform::Element;
using Actions = AccessibilityNavigationActions;

const QString chromium = QStringLiteral("org.chromium.Chromium");
constexpr pid_t browserPid = 40;
constexpr pid_t editorPid = 50;

class TabSelectionTest : public SimDesktopTest {
protected:
    TabSelectionTest()
    {
        // The members are already constructed here. The installed pointer refers to one of them,
        // so it has to be taken back before the fixture goes.
        platform::Sound::install(&sound);
        launch(browserPid, chromium);
        launch(editorPid, "com.example.Editor");
        desktop().openWindow(editorPid, 2, {.title = "notes"});
        // The editor starts in front, so finding the browser frontmost later shows that the
        // activation raised it.
        desktop().setFrontmost(editorPid, false);
    }
    ~TabSelectionTest() override
    {
        // The actions are dropped while the sound is still installed, settle runs what is queued,
        // and only then is the sound uninstalled. In another order a late step could beep through
        // a pointer that is no longer valid.
        actions.reset();
        settle();
        platform::Sound::install(nullptr);
    }

    // The committed row of a target of the window's latest scan.
    WindowItem rowOf(const SimTabStrip& strip, const QString& title)
    {
        WindowItem row;
        row.id = strip.windowNumber();
        row.pid = browserPid;
        row.bundleID = chromium;
        row.element = strip.window();
        const auto targets = BrowserInfoProvider::stripTargets(strip.window());
        // A failed scan is treated as an empty list. The loop does not stop at a match, so of
        // several targets with the same title the last one is taken; tests should use distinct
        // titles.
        for (const BrowserNavigationTarget& target : targets.value_or(QList<BrowserNavigationTarget>())) {
            if (target.title == title)
                row.browserTarget = target;
        }
        // This records a failure but does not end the test: the caller still gets a row, without a
        // target.
        EXPECT_TRUE(row.browserTarget) << title.toStdString();
        return row;
    }
    QStringList failures() { return log().messages("navigation"); }

    platform::sim::SimSound sound;
    // The actions get the same scan function that rowOf uses, so both read the strip in the same
    // way. The pointer lets the destructor end them early.
    std::unique_ptr<Actions> actions = std::make_unique<Actions>(&BrowserInfoProvider::stripTargets);
};

} // namespace

TEST_F(TabSelectionTest, ACommittedTabIsSelectedAfterItsWindowIsRaised)
{
    SimTabStrip strip(desktop(), browserPid, 7);
    strip.addTab({"Mail"});
    const Element news = strip.addTab({"News"});
    actions->activate(rowOf(strip, "News"));
    // This runs only the immediate part. The clock has not reached firstStepDelay, so the window
    // is in front while the tab is still unselected.
    settle();
    EXPECT_EQ(desktop().frontmostPid(), browserPid) << "the window is raised at once";
    EXPECT_NE(strip.selectedTab(), news);
    advance(Actions::firstStepDelay);
    EXPECT_EQ(strip.selectedTab(), news);
    EXPECT_TRUE(failures().isEmpty());
    EXPECT_EQ(sound.beeps, 0);
}

TEST_F(TabSelectionTest, ANewerActivationOrACancelMakesTheWaitingStepStale)
{
    SimTabStrip strip(desktop(), browserPid, 7);
    const Element mail = strip.addTab({"Mail"});
    strip.addTab({"News"});
    const Element docs = strip.addTab({"Docs"});
    actions->activate(rowOf(strip, "News"));
    // Half the delay leaves the step for News waiting when Docs is activated.
    advance(Actions::firstStepDelay / 2);
    actions->activate(rowOf(strip, "Docs"));
    advance(1);
    EXPECT_EQ(strip.selectedTab(), docs);

    strip.select(mail);
    // Forgets the press on Docs, so that any press found below belongs to the cancelled
    // activation.
    desktop().clearCalls();
    actions->activate(rowOf(strip, "News"));
    actions->cancelPending();
    // This outlasts the first delay, so a step that survived the cancel would have run by now.
    advance(1);
    EXPECT_EQ(strip.selectedTab(), mail);
    EXPECT_FALSE(desktop().calls().filter("AXPress").size()) << "nothing pressed";
    EXPECT_EQ(sound.beeps, 0);
    EXPECT_TRUE(failures().isEmpty());
}

TEST_F(TabSelectionTest, ACollapsedGroupIsExpandedAndItsActiveOrFirstTabSelected)
{
    SimTabStrip strip(desktop(), browserPid, 7);
    strip.addTab({"Mail"});
    const Element later = strip.addGroup("Later", {{"One"}, {"Two"}}, true);
    actions->activate(rowOf(strip, "Later"));
    advance(1);
    EXPECT_TRUE(strip.isExpanded(later));
    // The group had no selected tab when it was expanded, so the choice falls on its first, One.
    EXPECT_EQ(strip.selectedTab(), strip.tabsOf(later)[0]);

    // Its selected tab when it has one.
    const Element open = strip.addGroup("Open", {{"Three"}, {"Four"}});
    strip.select(strip.tabsOf(open)[1]);
    // The row is scanned while Four is selected, then the selection moves out of the group. The
    // choice follows the strip at the time of the step, not the scan, so Three is selected.
    const WindowItem row = rowOf(strip, "Open");
    strip.select(strip.tabs()[0]);
    actions->activate(row);
    advance(1);
    EXPECT_EQ(strip.selectedTab(), strip.tabsOf(open)[0]) << "none of its tabs is selected now: its first";
    strip.select(strip.tabsOf(open)[1]);
    desktop().clearCalls();
    // The same row gives another result now that Four is selected again. The tab is pressed even
    // though it is already selected, and the 7 in the expected call is the strip's window number.
    actions->activate(row);
    advance(1);
    EXPECT_EQ(desktop().calls().filter("AXPress"), QStringList{"perform tab:7:Four AXPress"}) << "its selected tab";
    EXPECT_TRUE(failures().isEmpty());
}

TEST_F(TabSelectionTest, ATabInsideACollapsedGroupIsShownBeforeItIsPressed)
{
    // A browser that keeps a collapsed group's tabs in the header.
    SimTabStrip strip(desktop(), browserPid, 7);
    strip.addTab({"Mail"});
    // The tab hangs below the header instead of the strip, so the scan has to look inside a
    // collapsed group to find it.
    const Element tab = desktop().addElement(browserPid, "hidden tab", {{"AXRole", QStringLiteral("AXRadioButton")},
                                                                       {"AXDescription", QStringLiteral("Hidden")}});
    const Element header = desktop().addElement(
        browserPid, "header", {{"AXRole", QStringLiteral("AXTabGroup")},
                               {"AXDescription", QStringLiteral("Group “G” - 1 tab - Collapsed")},
                               {"AXChildren", QList<Element>{tab}}});
    // Setting AXChildren replaces the whole list, so the present children are read first and the
    // header is appended; otherwise Mail would be lost.
    QList<Element> children = std::get<QList<Element>>(*desktop().copy(strip.strip(), "AXChildren").value);
    desktop().setAttribute(strip.strip(), "AXChildren", children << header);
    // The expanded state is visible only in the description text, so the handler rewrites that.
    desktop().onSet(header, "AXExpanded", [&](const platform::AXValue&) {
        desktop().setAttribute(header, "AXDescription", QStringLiteral("Group “G” - 1 tab - Expanded"));
        return platform::AXError::success;
    });
    // A press works only once the header no longer says Collapsed. Pressed too early, the tab
    // answers cannotComplete and stays unselected.
    desktop().onAction(tab, "AXPress", [&] {
        const bool shown = !std::get<QString>(*desktop().copy(header, "AXDescription").value).contains("Collapsed");
        desktop().setAttribute(tab, "AXValue", shown);
        return shown ? platform::AXError::success : platform::AXError::cannotComplete;
    });
    actions->activate(rowOf(strip, "Hidden"));
    advance(1);
    // The list is compared whole and in order, so a press tried before the expansion would show up
    // as an extra entry.
    EXPECT_EQ(desktop().calls().filter(QRegularExpression("header|hidden tab")),
              (QStringList{"set header AXExpanded", "perform hidden tab AXPress"}));
    EXPECT_TRUE(failures().isEmpty());
}

TEST_F(TabSelectionTest, FailuresAreLoggedAndAnsweredWithTheAlertSound)
{
    // The arrange function prepares the fault and returns the row to activate. The message is the
    // text after failurePrefix, and pressesTried counts presses sent to tabs, refused ones
    // included.
    struct Case {
        const char* name;
        std::function<WindowItem(SimTabStrip&)> arrange;
        QString message;
        int pressesTried;
    };
    const QList<Case> cases{
        {"the tab was closed", [&](SimTabStrip& strip) {
             // The scan comes before the close, so the row names a tab that has since gone.
             const WindowItem row = rowOf(strip, "News");
             strip.close(strip.tabs()[1]);
             return row;
         }, "target no longer present", 0},
        {"the window went away", [&](SimTabStrip& strip) {
             const WindowItem row = rowOf(strip, "News");
             desktop().closeWindow(strip.windowNumber());
             return row;
         }, "window unavailable", 0},
        {"the browser does not answer", [&](SimTabStrip& strip) {
             const WindowItem row = rowOf(strip, "News");
             // The browser hangs only after the scan, since rowOf needs its answers.
             desktop().setHung(browserPid, true);
             return row;
         }, "window or tab strip unavailable", 0},
        {"an expanded group without tabs", [&](SimTabStrip& strip) {
             strip.addGroup("Empty", {});
             return rowOf(strip, "Empty");
         }, "target no longer present", 0},
        {"a collapsed group whose tabs never show", [&](SimTabStrip& strip) {
             const Element header = strip.addGroup("Stuck", {{"Never"}}, true);
             // The setter reports success but changes nothing, so the group's tab stays hidden
             // through all retries.
             desktop().onSet(header, "AXExpanded", [](const platform::AXValue&) { return platform::AXError::success; });
             return rowOf(strip, "Stuck");
         }, "target no longer present", 0},
        {"a group that cannot be expanded", [&](SimTabStrip& strip) {
             const Element header = strip.addGroup("Shut", {{"Inside"}}, true);
             // Both ways to expand the group are refused: setting the attribute and pressing the
             // header.
             desktop().fail(header, "AXExpanded", platform::AXError::cannotComplete);
             desktop().fail(header, "AXPress", platform::AXError::actionUnsupported);
             return rowOf(strip, "Shut");
         }, "group did not expand", 0},
        {"a tab refusing press and value", [&](SimTabStrip& strip) {
             // Both ways to select the tab are refused. The single press expected shows that later
             // attempts do not press again.
             desktop().fail(strip.tabs()[1], "AXPress", platform::AXError::cannotComplete);
             desktop().fail(strip.tabs()[1], "AXValue", platform::AXError::attributeUnsupported);
             return rowOf(strip, "News");
         }, "tab did not accept press", 1},
    };
    // The cases share one desktop, so each opens its strip under a window number of its own.
    uint32_t number = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log().clear();
        desktop().clearCalls();
        const int beeps = sound.beeps;
        SimTabStrip strip(desktop(), browserPid, number++);
        strip.addTab({"Mail"});
        strip.addTab({"News"});
        actions->activate(c.arrange(strip));
        // Covers the first step and the full run of retries, with 0.01 to spare so that an attempt
        // due exactly at the end has run.
        advance(Actions::firstStepDelay + Actions::lastAttempt * Actions::retryDelay + 0.01);
        // One message and one beep are expected per activation, however many attempts it took.
        EXPECT_EQ(failures(), QStringList{Actions::failurePrefix + c.message});
        EXPECT_EQ(sound.beeps, beeps + 1);
        EXPECT_EQ(desktop().calls().filter(QRegularExpression("perform tab.*AXPress")).size(), c.pressesTried);
        // Without this the next case could not scan its strip.
        desktop().setHung(browserPid, false);
    }
}

TEST_F(TabSelectionTest, AWindowWithoutTargetIsOnlyRaised)
{
    SimTabStrip strip(desktop(), browserPid, 7);
    strip.addTab({"Mail"});
    WindowItem window = rowOf(strip, "Mail");
    // The row came from a real scan, so it differs from a tab row only in the missing target.
    window.browserTarget.reset();
    desktop().resetReadCount();
    actions->activate(window);
    advance(1);
    EXPECT_EQ(desktop().frontmostPid(), browserPid);
    EXPECT_TRUE(desktop().calls().filter("AXPress").isEmpty());
}
