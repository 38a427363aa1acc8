/*
 * Runs the sidebar scan in its outline, landmark and tab styles over simulated accessibility
 * trees. The scanning tests build a window, call scan and compare the one-line summaries from
 * describe, then pick single targets with named to check their elements and tokens. A scan that
 * finds no place gives nullopt and not an empty list. The result of an earlier scan can be passed
 * in, which lets tokens persist while the tree changes.
 */
#include "browser/SidebarSources.h"

#include "support/SimDesktopTest.h"
#include "support/SimSidebar.h"

// The three sidebar walks over trees shaped as Slack, Claude and Figma show them.
namespace {

using platform::Element;
using Kind = BrowserNavigationTarget::Kind;
using Targets = QList<BrowserNavigationTarget>;

const QString row = QStringLiteral("AXRow");
const QString linkRole = QStringLiteral("AXLink");
const QString button = QStringLiteral("AXButton");
const QString heading = QStringLiteral("AXHeading");
const QString radio = QStringLiteral("AXRadioButton");
constexpr pid_t appPid = 60;

class SidebarScanTest : public SimDesktopTest {
protected:
    SidebarScanTest() { launch(appPid, "com.tinyspeck.slackmacgap"); }

    Element place(const QString& title, SimSidebar::Attributes attributes = {}, QList<Element> children = {})
    {
        return tree.titled(row, title, attributes, children);
    }
    // Has the same role as a place. Only the rows nested in it make the scan treat it as a
    // section.
    Element section(const QString& title, const QList<Element>& rows) { return tree.titled(row, title, {}, rows); }
    Element outline(const QList<Element>& rows) { return tree.node(QStringLiteral("AXOutline"), {}, rows); }
    // The level is held as a number in AXValue. When children are given they replace the text
    // child, and the text argument is then ignored.
    Element headingOf(int level, const QString& text, const QList<Element>& children = {})
    {
        return tree.node(heading, {{"AXValue", double(level)}}, children.isEmpty() ? QList<Element>{tree.text(text)} : children);
    }
    Element landmark(const QList<Element>& children)
    {
        return tree.node("AXGroup", {{"AXSubrole", QStringLiteral("AXLandmarkComplementary")}}, children);
    }

    // One line for each target, such as "general in Channels current". The word "active" appears
    // only for a target that is active without being current, so the two states can be told apart.
    // The group's name is added for places only, not for sections.
    static QStringList describe(const Targets& targets)
    {
        QStringList lines;
        for (const BrowserNavigationTarget& t : targets) {
            QString line = (t.kind == Kind::group ? "group " : "") + t.title;
            if (t.groupName && t.kind == Kind::tab)
                line += " in " + *t.groupName;
            if (t.current)
                line += " current";
            else if (t.active)
                line += " active";
            if (t.collapsed)
                line += " collapsed";
            lines.append(line);
        }
        return lines;
    }
    // Gives the first of several targets with the same title, which the tests with two "Trip plan"
    // buttons rely on. The reference points into the list, so the list must outlive it; the static
    // empty target gives a failed search something valid to return.
    static const BrowserNavigationTarget& named(const Targets& targets, const QString& title)
    {
        for (const BrowserNavigationTarget& t : targets) {
            if (t.title == title)
                return t;
        }
        static const BrowserNavigationTarget none;
        ADD_FAILURE() << "no target " << title.toStdString();
        return none;
    }

    SimSidebar tree{desktop(), appPid};
};

} // namespace

TEST_F(SidebarScanTest, SourcesNameTheirApplicationsAndWalks)
{
    EXPECT_FALSE(SidebarSources::supports(std::nullopt));
    EXPECT_FALSE(SidebarSources::supports(QStringLiteral("org.chromium.Chromium")));
    EXPECT_TRUE(SidebarSources::supports(QStringLiteral("com.tinyspeck.slackmacgap")));
    // A missing or unknown identifier falls back to the outline walk, so an answer from style does
    // not mean that the application is supported.
    EXPECT_EQ(SidebarSources::style(std::nullopt), SidebarScanStyle::outline);
    EXPECT_EQ(SidebarSources::style(QStringLiteral("org.example")), SidebarScanStyle::outline);
    EXPECT_EQ(SidebarSources::style(QStringLiteral("com.tinyspeck.slackmacgap")), SidebarScanStyle::outline);
    EXPECT_EQ(SidebarSources::style(QStringLiteral("com.anthropic.claudefordesktop")), SidebarScanStyle::landmark);
    EXPECT_EQ(SidebarSources::style(QStringLiteral("com.figma.Desktop")), SidebarScanStyle::tabs);
}

TEST_F(SidebarScanTest, OutlineRowsBecomeSectionsAndPlaces)
{
    const Element unreadsLink = tree.titled(linkRole, "Unreads");
    const Element general = place("general", {{"AXSelected", true}});
    // The row has no title of its own. Its name comes from the text inside the group and is
    // trimmed, so "  random\n" becomes "random".
    const Element random = place("", {}, {tree.group({tree.text("  random\n")}), tree.titled(linkRole, "a"), tree.titled(linkRole, "b")});
    const Element ideas = place("ideas", {}, {tree.group({tree.titled(linkRole, "ideas")})});
    const Element window = tree.window(1, {tree.group({tree.node("AXScrollArea", {}, {outline({
        place("Unreads", {}, {tree.group({unreadsLink})}),
        section("Channels", {general, random, place("   ")}),
        tree.node("AXCell", {}, {place("hidden in a cell")}),
        place("Threads"),
        section("Direct messages", {ideas}),
    })})})});

    const std::optional<Targets> targets = SidebarSources::scan(window);
    ASSERT_TRUE(targets);
    // Neither the blank row nor the row inside the cell is listed. "ideas" is active without being
    // selected, because its section has no selected row.
    EXPECT_EQ(describe(*targets), (QStringList{"Unreads", "group Channels", "general in Channels current", "random in Channels",
                                               "Threads", "group Direct messages", "ideas in Direct messages active"}));
    EXPECT_EQ(named(*targets, "Unreads").element, unreadsLink) << "a row's one link stands for it";
    EXPECT_EQ(named(*targets, "random").element, random) << "a row with two links is pressed itself";
    EXPECT_EQ(named(*targets, "Threads").groupToken, std::nullopt) << "a row at depth 0 closes the section";
    EXPECT_EQ(named(*targets, "general").groupToken, named(*targets, "Channels").token);
    // A token is made of a letter for section or row, a running index and the title. Sections and
    // rows share the count: Unreads 0, Channels 1, general 2, random 3, the blank row 4, Threads
    // 5.
    EXPECT_EQ(named(*targets, "Channels").token, "s1:Channels");
    EXPECT_EQ(named(*targets, "general").token, "r2:general");
    EXPECT_EQ(named(*targets, "Threads").token, "r5:Threads") << "the row with an empty title still counts";
    EXPECT_FALSE(named(*targets, "Channels").collapsed) << "a section with nested rows is never collapsed";
    EXPECT_FALSE(named(*targets, "ideas").current) << "made active for its section, not shown by Slack";
}

TEST_F(SidebarScanTest, DisclosingRowsOpenSectionsByLevel)
{
    // These sections have no nested rows. They are recognized by their attributes, and the rows
    // that follow at a deeper level belong to them.
    const auto disclosing = [&](const QString& title, SimSidebar::Attributes more) {
        more.insert("AXDisclosing", true);
        more.insert("AXDisclosureLevel", 0.0);
        return place(title, more);
    };
    const auto atLevel = [&](const QString& title, double level) { return place(title, {{"AXDisclosureLevel", level}}); };
    // "general" is still listed under the collapsed Channels. Apps does not say whether it is
    // disclosed and counts as collapsed, and Activity, back at level 0 and not disclosing, ends
    // that section.
    const Element window = tree.window(1, {outline({
        disclosing("Starred", {{"AXDisclosed", true}}),
        atLevel("design", 1),
        disclosing("Channels", {{"AXDisclosed", false}}),
        atLevel("general", 1),
        disclosing("Apps", {}),
        atLevel("Activity", 0),
    })});
    const std::optional<Targets> targets = SidebarSources::scan(window);
    ASSERT_TRUE(targets);
    EXPECT_EQ(describe(*targets), (QStringList{"group Starred", "design in Starred active", "group Channels collapsed",
                                               "general in Channels active", "group Apps collapsed", "Activity"}));

    // Two sections but no named row: sections alone do not make a result.
    const Element onlySections = tree.window(2, {outline({section("A", {place("")}), disclosing("B", {})})});
    EXPECT_EQ(SidebarSources::scan(onlySections), std::nullopt) << "no place in the outline";
    EXPECT_EQ(SidebarSources::scan(tree.window(3, {outline({place(""), place(" ")})})), std::nullopt);
    EXPECT_EQ(SidebarSources::scan(tree.window(4, {tree.node("AXToolbar", {}, {outline({place("x")})})})), std::nullopt)
        << "an outline outside the passage roles is not found";
}

TEST_F(SidebarScanTest, TokensFollowTheirElementsAcrossRescans)
{
    const Element a = place("a"), b = place("b"), c = place("c");
    const Element list = outline({a, b});
    const Element window = tree.window(1, {list});
    const std::optional<Targets> first = SidebarSources::scan(window);
    ASSERT_TRUE(first);
    // The order is reversed and a new row is put first, so "a" moves from index 0 to 2. Handing
    // the first result to the scan lets it keep "r0:a"; numbered afresh it would be "r2:a". The
    // new row also gets index 0, and only the title keeps the two tokens apart.
    desktop().setAttribute(list, "AXChildren", QList<Element>{c, b, a});
    const std::optional<Targets> second = SidebarSources::scan(window, SidebarScanStyle::outline, *first);
    ASSERT_TRUE(second);
    EXPECT_EQ(named(*second, "a").token, named(*first, "a").token);
    EXPECT_EQ(named(*second, "b").token, named(*first, "b").token);
    EXPECT_EQ(named(*second, "c").token, "r0:c");
    EXPECT_EQ(named(*second, "a").token, "r0:a") << "kept though a now sits at index 2";
}

TEST_F(SidebarScanTest, BudgetsAndDeadlinesCutTheWalks)
{
    // The outline lies beyond the 400 elements the search may examine.
    QList<Element> filler;
    // The filler uses up the whole budget in the group that comes before the outline's.
    for (int i = 0; i < SidebarSources::outlineSearchBudget; ++i)
        filler.append(tree.node("AXGroup"));
    const Element far = tree.window(1, {tree.group(filler), tree.group({outline({place("found")})})});
    EXPECT_EQ(SidebarSources::scan(far), std::nullopt);

    // Every read costs 10 ms: the rows read before the 0.8 s deadline are kept.
    QList<Element> rows;
    for (int i = 0; i < 200; ++i)
        rows.append(place(QStringLiteral("row %1").arg(i)));
    const Element slow = tree.window(2, {outline(rows)});
    // At 10 ms a read, 0.8 s allows about 80 reads, too few for 200 rows that each need at least
    // one. How many reads a row takes is left open, hence the wide bounds below.
    desktop().setReadCost(0.01);
    const std::optional<Targets> cut = SidebarSources::scan(slow);
    desktop().setReadCost(0);
    ASSERT_TRUE(cut);
    EXPECT_GT(cut->size(), 5);
    EXPECT_LT(cut->size(), 200);
    // The cut falls at the end of the list: what is kept starts with the first row.
    EXPECT_EQ(cut->first().title, "row 0");
}

TEST_F(SidebarScanTest, LandmarkHeadingsOpenConversationSections)
{
    const Element tripButton = tree.titled(button, "Trip plan");
    const Element recentsMenu = tree.node(button, {}, {tree.text("Recents")});
    // Holds what the walk must leave out beside what it must find. The button before the first
    // heading, the one in the pop-up and the one directly beside the Starred heading become no
    // places. The level 2 heading opens no section, while levels 3 and 4 do.
    const Element container = tree.group({
        tree.titled(button, "before any heading"),
        tree.group({headingOf(3, "Starred", {tree.node(button, {}, {tree.text("Starred")})}),
                    tree.node("AXPopUpButton", {}, {tree.titled(button, "section menu")}),
                    tree.titled(button, "section title button"),
                    tree.node("AXList", {}, {tree.titled(button, "Notes", {{"AXSelected", true}})})}),
        tree.group({headingOf(3, "Recents", {recentsMenu}), tree.group({tripButton, tree.titled(button, "Trip plan")}),
                    headingOf(2, "not a section")}),
        tree.group({headingOf(4, "Empty"), tree.titled("AXStaticText", "no buttons")}),
    });
    const Element window =
        tree.window(1, {tree.titled("AXWebArea", "Trip plan - Claude", {}, {tree.group({landmark({tree.group({container})})})})});
    desktop().setAttribute(window, "AXRole", QStringLiteral("AXWindow"));

    const std::optional<Targets> targets = SidebarSources::scan(window, SidebarScanStyle::landmark);
    ASSERT_TRUE(targets);
    // The page title names "Trip plan", but Notes is selected and selection wins, so "Trip plan"
    // is only active, as the first place of its section. A heading without buttons gives a
    // collapsed section.
    EXPECT_EQ(describe(*targets), (QStringList{"group Starred", "Notes in Starred current", "group Recents",
                                               "Trip plan in Recents active", "Trip plan in Recents", "group Empty collapsed"}));
    EXPECT_EQ(named(*targets, "Recents").element, recentsMenu) << "the section's own button stands for it";
    EXPECT_EQ(named(*targets, "Starred").token, "s0:Starred");
    EXPECT_EQ(named(*targets, "Notes").token, "r1:Notes");
    EXPECT_EQ(named(*targets, "Trip plan").element, tripButton);
}

TEST_F(SidebarScanTest, ThePageTitleMarksTheShownConversationWhenNoneIsSelected)
{
    // Two buttons bear the title shown by the page. Only the first of them may be marked current,
    // and this is the one.
    const Element second = tree.titled(button, "Trip plan");
    const Element window = tree.window(1, {tree.titled("AXWebArea", "Trip plan - Claude", {}, {landmark({tree.group({
        tree.group({headingOf(3, "Recents"), tree.group({tree.titled(button, "Recipes"), tree.titled(button, ""), second,
                                                          tree.titled(button, "Trip plan")})}),
    })})})});
    const std::optional<Targets> targets = SidebarSources::scan(window, SidebarScanStyle::landmark);
    ASSERT_TRUE(targets);
    // The page title matches although it continues with " - Claude". As the section now has a
    // current place, Recipes is not made active for being first, and the untitled button is
    // dropped.
    EXPECT_EQ(describe(*targets), (QStringList{"group Recents", "Recipes in Recents", "Trip plan in Recents current",
                                               "Trip plan in Recents"}));
    EXPECT_EQ(named(*targets, "Trip plan").element, second);

    const Element lone = tree.window(2, {landmark({headingOf(3, "Recents"), tree.titled(button, "x")})});
    EXPECT_EQ(SidebarSources::scan(lone, SidebarScanStyle::landmark), std::nullopt)
        << "a heading right below the landmark leaves no container";
    const Element shallow = tree.window(3, {landmark({tree.group({tree.group({headingOf(2, "Chats"), tree.titled(button, "x")})})})});
    EXPECT_EQ(SidebarSources::scan(shallow, SidebarScanStyle::landmark), std::nullopt);
}

TEST_F(SidebarScanTest, TabBarRadioButtonsAreOpenFiles)
{
    // The label comes from the description when there is one, so "Logo v2" wins over "Logo", and
    // otherwise from the title. The blank description drops its button even though it is selected.
    // A value of 1 marks Wireframes as current, and the group around it is passed through.
    const Element window = tree.window(1, {tree.group({tree.node("AXTabGroup", {}, {
        tree.node(radio, {{"AXDescription", QStringLiteral("Drafts")}, {"AXSelected", false}}),
        tree.node(radio, {{"AXDescription", QStringLiteral("  ")}, {"AXSelected", true}}),
        tree.group({tree.titled(radio, "Wireframes", {{"AXValue", 1.0}})}),
        tree.titled(radio, "Logo", {{"AXDescription", QStringLiteral("Logo v2")}}),
    })})});
    const std::optional<Targets> targets = SidebarSources::scan(window, SidebarScanStyle::tabs);
    ASSERT_TRUE(targets);
    EXPECT_EQ(describe(*targets), (QStringList{"Drafts", "Wireframes current", "Logo v2"}));
    // Indexes are given only to buttons that are kept: Drafts 0, Wireframes 1, Logo v2 2.
    EXPECT_EQ(named(*targets, "Wireframes").token, "t1:Wireframes") << "the empty label used no index";
    EXPECT_EQ(SidebarSources::scan(tree.window(2, {tree.node("AXTabGroup")}), SidebarScanStyle::tabs), std::nullopt);
}
