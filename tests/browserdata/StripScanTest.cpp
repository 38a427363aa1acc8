/*
 * Checks how BrowserInfoProvider::scanStrip() turns a browser window's accessibility tree into
 * tabs, group names and navigation targets. Some tests use SimTabStrip for a realistic strip, and
 * others build odd trees by hand with element(), radio(), header() and window(). A scan finds the
 * strip below the window, walks it in order, and assigns tabs to a group by the count in the group
 * header's label. Targets of an earlier scan can be passed back in so that tokens carry over. The
 * tests also cover the limits on time and tab count, and scans that use readers supplied by the
 * caller.
 */
#include "browserdata/BrowserInfoProvider.h"

#include "support/SimDesktopTest.h"
#include "support/SimTabStrip.h"
#include "windows/L10n.h"

namespace {

using platform::Element;
using Kind = BrowserNavigationTarget::Kind;

const QString chromium = QStringLiteral("org.chromium.Chromium");
constexpr pid_t browserPid = 40;

class StripScanTest : public SimDesktopTest {
protected:
    StripScanTest() { launch(browserPid, chromium); }

    // AXChildren is set just when there are children, so a leaf lacks the attribute instead of
    // holding an empty list.
    Element element(const QString& label, const QString& role, const QList<Element>& children = {})
    {
        QHash<QString, platform::AXValue> attributes{{QStringLiteral("AXRole"), role}};
        if (!children.isEmpty())
            attributes.insert(QStringLiteral("AXChildren"), children);
        return desktop().addElement(browserPid, label, attributes);
    }
    // Makes a tab as the scan expects it, with its label as the description. Passing nullopt
    // leaves the subrole out altogether, which is a different case from a wrong subrole.
    Element radio(const QString& label, std::optional<QString> subrole = QStringLiteral("AXTabButton"))
    {
        Element tab = element(label, QStringLiteral("AXRadioButton"));
        desktop().setAttribute(tab, QStringLiteral("AXDescription"), label);
        if (subrole)
            desktop().setAttribute(tab, QStringLiteral("AXSubrole"), *subrole);
        return tab;
    }
    // The strip and the group headers inside it share the role AXTabGroup, so this builds both.
    // What makes one a group is its place inside the strip and a label such as “G” with a tab
    // count.
    Element header(const QString& label, const QList<Element>& children = {})
    {
        Element group = element(label, QStringLiteral("AXTabGroup"), children);
        desktop().setAttribute(group, QStringLiteral("AXDescription"), label);
        return group;
    }
    // A window whose children are the given ones.
    Element window(uint32_t number, const QList<Element>& children)
    {
        // The children set on the next line are those the test gives, so the scan walks just the
        // tree the test describes.
        const Element window = desktop().openWindow(browserPid, number, {.title = "Window"}, false);
        desktop().setAttribute(window, QStringLiteral("AXChildren"), children);
        return window;
    }
    // The prefix keeps a group apart from a tab of the same title, so one list comparison checks
    // kind, title and order.
    static QStringList titles(const QList<BrowserNavigationTarget>& targets)
    {
        QStringList list;
        for (const BrowserNavigationTarget& target : targets)
            list.append((target.kind == Kind::group ? "group " : "") + target.title);
        return list;
    }
    // Gives a reference into the list, so the scan it came from must outlive the result. When
    // nothing matches, the test is marked as failed and goes on with a blank target that lives for
    // the whole run.
    static const BrowserNavigationTarget& named(const QList<BrowserNavigationTarget>& targets, const QString& title)
    {
        for (const BrowserNavigationTarget& target : targets) {
            if (target.title == title)
                return target;
        }
        static const BrowserNavigationTarget none;
        ADD_FAILURE() << "no target " << title.toStdString();
        return none;
    }
};

} // namespace

TEST_F(StripScanTest, ReadsTabsGroupsAndMarksInStripOrder)
{
    SimTabStrip strip(desktop(), browserPid, 7);
    strip.addTab({"Mail", true});
    strip.addGroup("Research", {{"Paper", false, "https://example.org/paper"}, {"Notes"}});
    strip.addGroup("Later", {{"Hidden one"}, {"Hidden two"}}, true);
    strip.addGroup(QString(), {{"Loose"}});
    const Element last = strip.addTab({"Docs"});
    // tabs() counts tabs without the group headers, so index 1 is Paper, the first tab after Mail.
    // This is why Paper and its group Research are expected to be active further down.
    strip.select(strip.tabs()[1]);

    const std::optional<BrowserInfoProvider::Strip> scan = BrowserInfoProvider::scanStrip(strip.window());
    ASSERT_TRUE(scan);
    // A group without a name shows this localised text as its title, while its groupName and that
    // of its tabs stay unset.
    const QString unnamed = L10n::text(QStringLiteral("名前のないグループ"));
    // The collapsed group Later appears as a target, but its two hidden tabs do not.
    EXPECT_EQ(titles(scan->targets), (QStringList{"Mail", "group Research", "Paper", "Notes", "group Later",
                                                  "group " + unnamed, "Loose", "Docs"}));
    EXPECT_EQ(scan->groups, (QStringList{"Research", "Later"})) << "an unnamed group adds no name";
    // This list holds tabs without group headers; the last flag is set for Paper, the selected
    // one.
    EXPECT_EQ(scan->tabs, (QList<BrowserTab>{{"Mail", true, false},
                                             {"Paper", false, true},
                                             {"Notes", false, false},
                                             {"Loose", false, false},
                                             {"Docs", false, false}}));

    const BrowserNavigationTarget& research = named(scan->targets, "Research");
    const BrowserNavigationTarget& later = named(scan->targets, "Later");
    const BrowserNavigationTarget& loose = named(scan->targets, "Loose");
    EXPECT_TRUE(research.active) << "its selected tab is in it";
    EXPECT_FALSE(research.collapsed);
    EXPECT_TRUE(later.collapsed);
    EXPECT_FALSE(later.active);
    EXPECT_EQ(named(scan->targets, "Paper").groupToken, research.token);
    EXPECT_EQ(named(scan->targets, "Paper").groupName, "Research");
    EXPECT_EQ(named(scan->targets, "Paper").url, "https://example.org/paper");
    EXPECT_TRUE(named(scan->targets, "Paper").active);
    // Tabs of an unnamed group are tied to it by token alone, as the next lines show for Loose.
    EXPECT_EQ(named(scan->targets, unnamed).groupName, std::nullopt);
    EXPECT_EQ(loose.groupName, std::nullopt);
    EXPECT_EQ(loose.groupToken, named(scan->targets, unnamed).token);
    EXPECT_EQ(named(scan->targets, "Docs").groupToken, std::nullopt) << "the count of the group before it is spent";
    // A target keeps the very element it was read from, not just its title.
    EXPECT_EQ(named(scan->targets, "Docs").element, last);
    EXPECT_EQ(named(scan->targets, "Mail").groupToken, std::nullopt);
    EXPECT_EQ(research.token.size(), 36);
    EXPECT_EQ(research.token, research.token.toUpper());
}

TEST_F(StripScanTest, GroupCountsFollowTheStripAndStopAtACollapsedHeader)
{
    const Element a = radio("A"), b = radio("B"), c = radio("C"), d = radio("D"), e = radio("E");
    const Element named = header("Group “G” - 3 tabs");
    const Element collapsed = header("Group “H” - 3 tabs - Collapsed");
    // Headers and tabs are siblings here, so nothing in the tree says which tab belongs where;
    // membership follows from the counts alone.
    const Element strip = header("strip", {named, a, b, c, d, collapsed, e});
    const Element win = window(1, {element("g", "AXGroup", {strip})});
    const auto scan = BrowserInfoProvider::scanStrip(win);
    ASSERT_TRUE(scan);
    QStringList grouped;
    // A plus sign marks a target that belongs to a group.
    for (const BrowserNavigationTarget& target : scan->targets)
        grouped.append(target.title + (target.groupToken ? "+" : ""));
    // G announces 3 tabs, so A, B and C use up its count and D is left outside. H also announces
    // 3, but it is collapsed, and so E after it is not taken in.
    EXPECT_EQ(grouped, (QStringList{"G", "A+", "B+", "C+", "D", "H", "E"}));
}

TEST_F(StripScanTest, AHeaderInsideAHeaderIsWalkedButIsNoGroup)
{
    // The inner header carries its own count of 1, which must neither open a group nor replace the
    // outer count of 2.
    const Element inner = header("Group “Inner” - 1 tab", {radio("Nested")});
    const Element outer = header("Group “Outer” - 2 tabs", {inner});
    const Element strip = header("strip", {outer, radio("After")});
    const auto scan = BrowserInfoProvider::scanStrip(window(1, {strip}));
    ASSERT_TRUE(scan);
    EXPECT_EQ(titles(scan->targets), (QStringList{"group Outer", "Nested", "After"}));
    // Nested uses the first of Outer's two places. After, which stands beside Outer and not inside
    // it, uses the second.
    EXPECT_EQ(scan->targets[1].groupName, "Outer");
    EXPECT_EQ(scan->targets[2].groupName, "Outer");
}

TEST_F(StripScanTest, TabLabelsRolesAndAddresses)
{
    // A tab without any subrole is accepted, while the next one, whose subrole is not that of a
    // tab, is left out.
    const Element plain = radio("No subrole", std::nullopt);
    const Element other = radio("Other subrole", QStringLiteral("AXSortButton"));
    const Element titled = radio("ignored");
    // With the description absent, the title attribute supplies the label.
    desktop().removeAttribute(titled, QStringLiteral("AXDescription"));
    desktop().setAttribute(titled, QStringLiteral("AXTitle"), QStringLiteral("From title"));
    const Element empty = radio("ignored");
    // An empty description still counts as present, so the title attribute is not consulted and
    // the tab keeps an empty label.
    desktop().setAttribute(empty, QStringLiteral("AXDescription"), QString());
    desktop().setAttribute(empty, QStringLiteral("AXTitle"), QStringLiteral("Not used"));
    const Element unlabelled = radio("ignored");
    // With neither description nor title, the element gives no target.
    desktop().removeAttribute(unlabelled, QStringLiteral("AXDescription"));
    const Element file = radio("File");
    // The address can be a QUrl, as here, or text, as in the cases below.
    desktop().setAttribute(file, QStringLiteral("AXURL"), QUrl("file:///etc/hosts"));
    const Element hostless = radio("Hostless");
    desktop().setAttribute(hostless, QStringLiteral("AXURL"), QStringLiteral("https://"));
    const Element text = radio("Text address");
    desktop().setAttribute(text, QStringLiteral("AXURL"), QStringLiteral("https://example.com/a"));
    const Element active = radio("Numeric value");
    // Selection may be given as a number; 1.0 counts as selected, and the tab before it, which has
    // no value, does not.
    desktop().setAttribute(active, QStringLiteral("AXValue"), 1.0);
    const Element strip = header("strip", {plain, other, titled, empty, unlabelled, file, hostless, text, active});
    const auto scan = BrowserInfoProvider::scanStrip(window(1, {strip}));
    ASSERT_TRUE(scan);
    // Nine elements give seven targets: the one with the wrong subrole and the unlabelled one are
    // missing, which fixes the indexes used below.
    EXPECT_EQ(titles(scan->targets),
              (QStringList{"No subrole", "From title", "", "File", "Hostless", "Text address", "Numeric value"}));
    // A file address and one without a host are dropped, but their tabs stay.
    EXPECT_EQ(scan->targets[3].url, std::nullopt);
    EXPECT_EQ(scan->targets[4].url, std::nullopt);
    EXPECT_EQ(scan->targets[5].url, "https://example.com/a");
    EXPECT_TRUE(scan->targets[6].active);
    EXPECT_FALSE(scan->targets[5].active);
}

TEST_F(StripScanTest, TheStripIsFoundOnlyThroughGroupsAndSplitGroups)
{
    // The strip lies two levels down, below a split group and a group, and after a toolbar that
    // has to be passed over.
    const Element deep = element("split", "AXSplitGroup", {element("g", "AXGroup", {header("strip", {radio("Deep")})})});
    const auto found = BrowserInfoProvider::scanStrip(window(1, {element("toolbar", "AXToolbar"), deep}));
    ASSERT_TRUE(found);
    EXPECT_EQ(titles(found->targets), QStringList{"Deep"});

    // Clears the first scan's messages, so that the comparison below sees those of the second scan
    // alone.
    log().clear();
    // This tree does contain a strip with a tab, but below a toolbar, which the search does not
    // enter.
    const Element toolbar = element("toolbar", "AXToolbar", {header("strip", {radio("Hidden")})});
    EXPECT_FALSE(BrowserInfoProvider::scanStrip(window(2, {toolbar, element("g", "AXGroup")})));
    // The count would be higher had the walk gone on to the header and the tab inside the toolbar.
    EXPECT_EQ(log().messages("browser"), QStringList{"tab strip not found (visited 2)"});
}

TEST_F(StripScanTest, AtMostFiveHundredTabsAreTaken)
{
    // The header is there to show that a group does not use up one of the 500 places.
    QList<Element> tabs{header("Group “Front” - 2 tabs")};
    for (int index = 0; index < 600; ++index)
        tabs.append(radio(QStringLiteral("Tab %1").arg(index)));
    const auto scan = BrowserInfoProvider::scanStrip(window(1, {header("strip", tabs)}));
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->tabs.size(), 500);
    // 500 tabs and one group header. Counting from Tab 0, the last one taken is Tab 499, and the
    // remaining 100 are ignored.
    EXPECT_EQ(scan->targets.size(), 501);
    EXPECT_EQ(scan->targets.last().title, "Tab 499");
}

TEST_F(StripScanTest, TokensStayWhileTheirElementsLive)
{
    SimTabStrip strip(desktop(), browserPid, 7);
    const Element kept = strip.addTab({"Kept"});
    const Element group = strip.addGroup("G", {{"Member"}});
    const Element closed = strip.addTab({"Closed"});
    const auto first = BrowserInfoProvider::scanStrip(strip.window());
    ASSERT_TRUE(first);
    strip.close(closed);
    // Same title and same place as the tab just closed, but a new element, so a token matched by
    // title or position would wrongly carry over.
    strip.addTab({"Closed"});
    // Passing the earlier targets is what lets the scan hand out their tokens again.
    const auto second = BrowserInfoProvider::scanStrip(strip.window(), first->targets);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->targets.size(), 4);
    // The first three are Kept, the group G and its tab Member, so both group and tab tokens are
    // covered.
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(second->targets[index].token, first->targets[index].token) << index;
    EXPECT_NE(second->targets[3].token, first->targets[3].token) << "a recreated tab is another tab";
    EXPECT_EQ(second->targets[0].element, kept);
    EXPECT_EQ(second->targets[1].element, group);

    // The same element read once as a tab and once as a group header never shares a token.
    const Element both = radio("Both");
    // Changes two answers for one element, its role and its description, and leaves every other
    // read to the standard reader. The element stays the same while the scan sees a group header
    // in place of a tab.
    BrowserInfoProvider::StringReader asGroup = [&](const Element& element, const QString& attribute) {
        if (element == both && attribute == "AXRole")
            return std::optional<QString>("AXTabGroup");
        if (element == both && attribute == "AXDescription")
            return std::optional<QString>("Group “Both” - 1 tab");
        return BrowserInfoProvider::standardString(element, attribute);
    };
    const Element win = window(2, {header("strip", {both})});
    const auto asTab = BrowserInfoProvider::scanStrip(win);
    ASSERT_TRUE(asTab);
    // The earlier targets contain this very element with a token, so a match by element alone
    // would reuse it; the kind has to agree as well.
    const auto asHeader = BrowserInfoProvider::scanStrip(win, asTab->targets, BrowserInfoProvider::standardChildren,
                                                         asGroup, BrowserInfoProvider::standardValue);
    ASSERT_TRUE(asHeader);
    ASSERT_EQ(asHeader->targets.size(), 1);
    EXPECT_EQ(asHeader->targets[0].kind, Kind::group);
    EXPECT_NE(asHeader->targets[0].token, asTab->targets[0].token);
}

TEST_F(StripScanTest, AScanPastItsTimeLimitOrOfAnUnansweringBrowserGivesNothing)
{
    SimTabStrip strip(desktop(), browserPid, 7);
    for (int index = 0; index < 20; ++index)
        strip.addTab({QStringLiteral("Tab %1").arg(index)});
    // The same strip scans normally first, so the failures below are due to the slow reads and the
    // hang, not to the tree.
    ASSERT_TRUE(BrowserInfoProvider::scanStrip(strip.window()));

    // Every read lasts as long as a read that times out: the strip is found, the walk runs late.
    desktop().setReadCost(0.01);
    EXPECT_FALSE(BrowserInfoProvider::scanStrip(strip.window())) << "never a partial strip";
    // Back to free reads, so that the hung browser is tested for its own sake.
    desktop().setReadCost(0);

    desktop().setHung(browserPid, true);
    EXPECT_FALSE(BrowserInfoProvider::scanStrip(strip.window()));
    // The browser has to answer again before the last case, where a single tab fails.
    desktop().setHung(browserPid, false);

    // One tab that times out is left out; the others are read.
    desktop().fail(strip.tabs()[3], QString(), platform::AXError::cannotComplete);
    const auto scan = BrowserInfoProvider::scanStrip(strip.window());
    ASSERT_TRUE(scan);
    // 20 tabs less the one that fails. Unlike a late scan, which gives nothing, a single failing
    // tab does not spoil the result.
    EXPECT_EQ(scan->tabs.size(), 19);
}

// A test or tool reads a real browser through an accessibility object of its own, with none
// installed for the program: the scan goes through the readers it is given and through nothing else.
TEST_F(StripScanTest, AScanGivenItsOwnReadersNeedsNoInstalledAccessibility)
{
    SimTabStrip strip(desktop(), browserPid, 7);
    strip.addTab({"Mail", true});
    strip.addGroup("Research", {{"Paper"}, {"Notes"}});
    // Index 2 counts tabs alone: Mail, Paper, Notes.
    strip.select(strip.tabs()[2]);
    // Serves twice: as the result to compare with, and as the earlier targets passed to the second
    // scan.
    const auto installed = BrowserInfoProvider::scanStrip(strip.window());
    ASSERT_TRUE(installed);

    // Taken before the installed object is removed, because the readers below use it directly and
    // it has to be installed again afterwards.
    platform::sim::SimDesktop& own = desktop();
    platform::Accessibility::install(nullptr);
    // The three readers deliver children, text and raw values. A failed read or a value of another
    // type becomes an empty list or nullopt, so the scan meets an absent attribute and not an
    // error.
    const auto scan = BrowserInfoProvider::scanStrip(
        strip.window(), installed->targets,
        [&](const Element& e) {
            const platform::AXRead read = own.copy(e, QStringLiteral("AXChildren"));
            const auto* list = read.value ? std::get_if<QList<Element>>(&*read.value) : nullptr;
            return list ? *list : QList<Element>{};
        },
        [&](const Element& e, const QString& attribute) -> std::optional<QString> {
            const platform::AXRead read = own.copy(e, attribute);
            const QString* s = read.value ? std::get_if<QString>(&*read.value) : nullptr;
            return s ? std::optional(*s) : std::nullopt;
        },
        [&](const Element& e, const QString& attribute) { return own.copy(e, attribute).value; });
    // Restored before the assertions, since a failing ASSERT leaves the test at once and the
    // fixture would then be torn down with nothing installed.
    platform::Accessibility::install(&own);

    ASSERT_TRUE(scan);
    // Tabs, selection, group names and target order must match what the installed accessibility
    // gave.
    EXPECT_EQ(scan->tabs, installed->tabs);
    EXPECT_EQ(scan->groups, QStringList{"Research"});
    EXPECT_EQ(titles(scan->targets), titles(installed->targets));
}
