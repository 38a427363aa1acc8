/*
 * Checks how a list of windows and the snapshots of their places become rows, nested for the tree
 * or flat. Which rows appear depends on the process asked for, on whether a window has a snapshot
 * of that process, and on a predicate that permits expansion. Results are compared as short
 * strings from shape, so one comparison covers order, target and indent.
 */
#include "browser/PlacesTree.h"

#include "Rows.h"

#include <gtest/gtest.h>

using namespace rows;

namespace {

// Writes a row as id, token and indent: tab A in a group of window 1 becomes "1:A@1", and window 2
// without a target "2:window@0".
QStringList shape(const std::vector<WindowItem>& items)
{
    QStringList result;
    for (const WindowItem& item : items)
        result.append(QStringLiteral("%1:%2@%3")
                          .arg(item.id)
                          .arg(item.browserTarget ? item.browserTarget->token : QStringLiteral("window"))
                          .arg(item.treeIndent));
    return result;
}

bool always(const std::optional<QString>&) { return true; }
bool never(const std::optional<QString>&) { return false; }

// Only window 1 has places, so window 2 stays a plain window row. C lies outside the group and is
// not indented.
NavigationSnapshots chromeStrip(pid_t pid)
{
    return {{1, snapshot(pid, {group("G"), tab("A", "G"), tab("B", "G"), tab("C")})}};
}

} // namespace

TEST(PlacesTree, BrowserWindowsInTreeAndFlatOrder)
{
    // Of the five entries the application row, the fake window and the window of process 11 must
    // all drop out.
    WindowItem app = window(10, 0);
    app.representsApp = true;
    WindowItem fake = window(10, 3);
    fake.isFake = true;
    const std::vector<WindowItem> list{window(10, 1), window(11, 4), app, fake, window(10, 2)};

    EXPECT_EQ(shape(PlacesTree::rows(10, list, chromeStrip(10), always)),
              QStringList({"1:G@0", "1:A@1", "1:B@1", "1:C@0", "2:window@0"}));
    EXPECT_EQ(shape(PlacesTree::flatRows(10, list, chromeStrip(10), always)),
              QStringList({"1:A@0", "1:B@0", "1:C@0", "2:window@0"}));
    EXPECT_EQ(shape(PlacesTree::rows(10, list, chromeStrip(10), never)), QStringList({"1:window@0", "2:window@0"}));
}

TEST(PlacesTree, SnapshotOfAnotherProcessIsIgnored)
{
    EXPECT_EQ(shape(PlacesTree::rows(10, {window(10, 1)}, chromeStrip(77), always)), QStringList({"1:window@0"}));
}

TEST(PlacesTree, SlackListsOnlyItsFirstExpandedWindow)
{
    // No target has the token "recent", yet "general" is indented: naming a group is enough.
    // Window 4 is passed over for lack of a snapshot, and window 6 because 5 came first.
    const NavigationSnapshots snapshots{{5, snapshot(20, {tab("views"), tab("general", "recent")})},
                                        {6, snapshot(20, {tab("random")})}};
    const std::vector<WindowItem> windows{window(20, 4, slack), window(20, 5, slack), window(20, 6, slack)};
    EXPECT_EQ(shape(PlacesTree::rows(20, windows, snapshots, always)), QStringList({"5:views@0", "5:general@1"}));
    EXPECT_TRUE(PlacesTree::rows(20, {window(20, 4, slack)}, snapshots, always).empty());
}

TEST(PlacesTree, TheTreesWindowsGiveTheFlatRowsWindowByWindow)
{
    WindowItem app = window(10, 0);
    app.representsApp = true;
    NavigationSnapshots snapshots = chromeStrip(10);
    snapshots.insert(5, snapshot(20, {tab("views"), tab("general", "recent")}));
    snapshots.insert(6, snapshot(20, {tab("random")}));
    const std::vector<WindowItem> list{window(10, 1),        window(11, 4),        app,
                                       window(10, 2),        window(20, 4, slack), window(20, 5, slack),
                                       window(20, 6, slack), window(20, 7, slack)};
    // Process 11 has a window without a snapshot and 30 has no window, so both routes must also
    // agree there.
    for (const pid_t pid : {10, 11, 20, 30}) {
        std::vector<WindowItem> byWindow;
        for (const WindowItem* window : PlacesTree::treeWindows(pid, list, snapshots, always)) {
            const std::vector<WindowItem> rows = PlacesTree::flatWindowRows(*window, snapshots, always);
            byWindow.insert(byWindow.end(), rows.begin(), rows.end());
        }
        EXPECT_EQ(shape(byWindow), shape(PlacesTree::flatRows(pid, list, snapshots, always))) << pid;
    }
}
