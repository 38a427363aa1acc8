/*
 * Checks how browser windows are turned into switcher rows, and which applications qualify for
 * that. The expansion tests pass windows, a unit and navigation snapshots keyed by window number
 * to BrowserCandidates::make, then compare the tokens or fields of the rows. A window that cannot
 * be expanded must come back as one plain row, so it never drops out of the list. The other tests
 * cover the stored spelling of the units and the bundle identifiers that are supported.
 */
#include "browser/BrowserCandidates.h"
#include "browser/BrowserTabSupport.h"
#include "browser/ChromeSwitchUnit.h"
#include "browser/SidebarSources.h"

#include "Rows.h"

#include <gtest/gtest.h>

using namespace rows;

namespace {

// Tab A (active, in G), tab B (in G), group G (active), collapsed group H with hidden tabs, tab C.
NavigationSnapshots stripOf(pid_t pid, uint32_t window)
{
    return {{window, snapshot(pid, {tab("A", "G", true), tab("B", "G"), group("G", true), group("H"), tab("C")})}};
}

} // namespace

TEST(ChromeSwitchUnit, RawValues)
{
    for (const ChromeSwitchUnit unit : ChromeSwitchUnits::allCases)
        EXPECT_EQ(ChromeSwitchUnits::fromRawValue(ChromeSwitchUnits::rawValue(unit)), unit);
    // The round trip above would still pass if both conversions changed together, so the spelling
    // itself is pinned here.
    EXPECT_EQ(ChromeSwitchUnits::rawValue(ChromeSwitchUnit::groups), "groups");
    // Matching is exact: a capital letter gives no unit, not a nearest guess.
    EXPECT_EQ(ChromeSwitchUnits::fromRawValue("Tabs"), std::nullopt);
    EXPECT_EQ(ChromeSwitchUnits::fromRawValue(""), std::nullopt);
}

TEST(BrowserTabSupport, Supports)
{
    struct Case {
        std::optional<QString> bundleID;
        bool chrome;
        bool sidebar;
    };
    // The entry in lower case differs from a real identifier only by its capitals and must be
    // refused, as must a missing identifier.
    const QList<Case> cases{
        {"com.google.Chrome.canary", true, false},
        {"com.brave.Browser.nightly", true, false},
        {"com.microsoft.edgemac.Dev", true, false},
        {"com.vivaldi.Vivaldi", false, false},
        {"com.google.chrome", false, false},
        {"com.tinyspeck.slackmacgap", false, true},
        {"com.anthropic.claudefordesktop", false, true},
        {"com.figma.Desktop", false, true},
        {std::nullopt, false, false},
    };
    // Adding or removing a supported browser fails here until the number is changed with it.
    EXPECT_EQ(ChromeSwitchUnits::tabBrowsers().size(), 12);
    for (const Case& c : cases) {
        const std::string name = c.bundleID.value_or("(none)").toStdString();
        EXPECT_EQ(ChromeSwitchUnits::supports(c.bundleID), c.chrome) << name;
        EXPECT_EQ(SidebarSources::supports(c.bundleID), c.sidebar) << name;
        // General support is the union of the two kinds, so an application found in either table
        // qualifies.
        EXPECT_EQ(BrowserTabSupport::supports(c.bundleID), c.chrome || c.sidebar) << name;
    }
}

TEST(BrowserCandidates, UnitsExpandAStripActiveFirst)
{
    // Only window 1 has a snapshot; window 2 shows in every unit that a window without one keeps
    // its place as a plain row.
    const std::vector<WindowItem> windows{window(10, 1), window(10, 2)};
    const NavigationSnapshots snapshots = stripOf(10, 1);

    EXPECT_EQ(tokens(BrowserCandidates::make(windows, ChromeSwitchUnit::windows, snapshots)),
              QStringList({"window", "window"}));
    // Active tab A leads. G has no row because its tabs A and B are listed, while collapsed H,
    // whose tabs are hidden, stands for them after the visible tabs.
    EXPECT_EQ(tokens(BrowserCandidates::make(windows, ChromeSwitchUnit::tabs, snapshots)),
              QStringList({"A", "B", "C", "H", "window"}));
    // G now stands for A and B, and C keeps a row of its own because it belongs to no group.
    EXPECT_EQ(tokens(BrowserCandidates::make(windows, ChromeSwitchUnit::groups, snapshots)),
              QStringList({"G", "H", "C", "window"}));
}

TEST(BrowserCandidates, RowsAreTheWindowWithATarget)
{
    WindowItem chromeWindow = window(10, 1);
    // A value set on purpose, so that the last check proves the indent was copied from the window.
    chromeWindow.treeIndent = 2;
    const std::vector<WindowItem> rows = BrowserCandidates::make({chromeWindow}, ChromeSwitchUnit::tabs, stripOf(10, 1));
    ASSERT_EQ(rows.size(), 4u);
    // The identifier joins process, window number and token, which keeps rows of the same window
    // apart.
    EXPECT_EQ(rows[0].switchID(), "10:1:A");
    EXPECT_EQ(rows[0].title, chromeWindow.title);
    EXPECT_EQ(rows[0].bundleID, chromeWindow.bundleID);
    EXPECT_EQ(rows[0].treeIndent, 2);
}

TEST(BrowserCandidates, WindowsThatStaySingleRows)
{
    WindowItem fake = window(10, 1);
    fake.isFake = true;
    struct Case {
        const char* name;
        WindowItem window;
        NavigationSnapshots snapshots;
        ChromeSwitchUnit unit;
    };
    // Each case removes one thing that expansion needs. In the reused number case the snapshot for
    // window 1 belongs to process 10 while the window belongs to 11. In the last, A and B are left
    // out as members of G, but G has no entry of its own, so nothing remains to list.
    const QList<Case> cases{
        {"Vivaldi", window(10, 1, vivaldi), stripOf(10, 1), ChromeSwitchUnit::tabs},
        {"no bundle", window(10, 1, std::nullopt), stripOf(10, 1), ChromeSwitchUnit::tabs},
        {"placeholder", fake, stripOf(10, 1), ChromeSwitchUnit::tabs},
        {"reused window number", window(11, 1), stripOf(10, 1), ChromeSwitchUnit::tabs},
        {"no snapshot", window(10, 2), stripOf(10, 1), ChromeSwitchUnit::tabs},
        {"no targets", window(10, 1), {{1, snapshot(10, {})}}, ChromeSwitchUnit::tabs},
        {"grouped tabs without their groups", window(10, 1), {{1, snapshot(10, {tab("A", "G"), tab("B", "G")})}},
         ChromeSwitchUnit::groups},
    };
    for (const Case& c : cases) {
        const std::vector<WindowItem> rows = BrowserCandidates::make({c.window}, c.unit, c.snapshots);
        // Stops the test on a wrong count, since the next line reads the first row.
        ASSERT_EQ(rows.size(), 1u) << c.name;
        // The count alone would not do: a strip that expanded to a single target would also give
        // one row.
        EXPECT_FALSE(rows[0].browserTarget.has_value()) << c.name;
    }
}

TEST(BrowserCandidates, SlackWindowExpandsIntoItsPlaces)
{
    // The active place is last in the snapshot and must come first in the rows, while the other
    // two keep their order.
    const NavigationSnapshots snapshots{
        {5, snapshot(20, {tab("slack-view:未読メッセージ"), tab("slack-view:スレッド"), tab("general", std::nullopt, true)})}};
    EXPECT_EQ(tokens(BrowserCandidates::make({window(20, 5, slack)}, ChromeSwitchUnit::tabs, snapshots)),
              QStringList({"general", "slack-view:未読メッセージ", "slack-view:スレッド"}));
}
