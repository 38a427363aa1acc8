/*
 * Checks how rows of a window switcher are ordered by their latest visit. note records a visit to
 * a window, tab or group; sorted ranks rows with the help of navigation snapshots, so a window, a
 * group or an application tile can take its rank from the tabs inside it; flatSorted has no
 * snapshots and goes by a row's own visit. prune drops the visits of rows and targets that are no
 * longer listed. Rows that rank equal keep their input order, and many expectations here rely on
 * that.
 */
#include "browser/TargetRecency.h"

#include "Rows.h"

#include <gtest/gtest.h>

using namespace rows;

namespace {

// Rows are compared by their switch ID, which also makes a failure readable as a list of strings.
QStringList ids(const std::vector<WindowItem>& items)
{
    QStringList result;
    for (const WindowItem& item : items)
        result.append(item.switchID());
    return result;
}

class TargetRecencyTest : public ::testing::Test {
protected:
    // Window 1 holds group G with tabs T and U, then tab V; windows 2 and 3 are plain.
    WindowItem w1 = window(10, 1);
    WindowItem w2 = window(10, 2);
    WindowItem w3 = window(10, 3);
    // Keyed by window number. Windows 2 and 3 have no snapshot, so they can rank only by visits to
    // the rows themselves.
    NavigationSnapshots snapshots{{1, snapshot(10, {group("G"), tab("T", "G"), tab("U", "G"), tab("V")})}};
    WindowItem t = withTarget(w1, tab("T", "G"));
    WindowItem g = withTarget(w1, group("G"));
    // A group of a window without a snapshot that is never visited here: the unranked row that g
    // is compared with.
    WindowItem otherGroup = withTarget(w2, group("K"));
    TargetRecency recency;
};

} // namespace

TEST_F(TargetRecencyTest, FreshRecordKeepsInputOrder)
{
    const std::vector<WindowItem> list{w3, w1, w2};
    EXPECT_EQ(ids(recency.sorted(list, snapshots)), ids(list));
    EXPECT_EQ(ids(recency.flatSorted(list)), ids(list));
}

TEST_F(TargetRecencyTest, ATabVisitRanksItsWindowAndGroup)
{
    recency.note(t);
    EXPECT_EQ(ids(recency.sorted({w2, w1, w3}, snapshots)), ids({w1, w2, w3}));
    // Without snapshots the visit to T does not reach window 1, so the three rows tie and keep
    // their order.
    EXPECT_EQ(ids(recency.flatSorted({w2, w1, w3})), ids({w2, w1, w3})) << "the window's own visit is 0";
    EXPECT_EQ(ids(recency.sorted({otherGroup, g}, snapshots)), ids({g, otherGroup}));
}

TEST_F(TargetRecencyTest, AnApplicationTileRanksByTheTabsOfItsWindow)
{
    WindowItem tile = w1;
    tile.representsApp = true;
    WindowItem otherTile = window(20, 4);
    otherTile.representsApp = true;
    // w1 itself is never noted. The tile can come first only through the later visit to T.
    recency.note(otherTile);
    recency.note(t);
    EXPECT_EQ(ids(recency.sorted({otherTile, tile}, snapshots)), ids({tile, otherTile}));
}

TEST_F(TargetRecencyTest, ApplicationTilesFollowTheirMostRecentVisitTabsIncluded)
{
    const auto tileOf = [](WindowItem row) {
        row.representsApp = true;
        return row;
    };
    const WindowItem notes = window(20, 4);
    const WindowItem terminal = window(30, 5);
    const std::vector<WindowItem> tiles{tileOf(w1), tileOf(notes), tileOf(terminal)};
    // The visits run T, notes, terminal, so the tiles come out in the reverse order. Noting T
    // again lifts window 1's tile from last to first and leaves the other two as they were.
    recency.note(t);
    recency.note(notes);
    recency.note(terminal);
    EXPECT_EQ(ids(recency.sorted(tiles, snapshots)), ids({tileOf(terminal), tileOf(notes), tileOf(w1)}))
        << "a window visited after a tab outranks the tab's application";
    recency.note(t);
    EXPECT_EQ(ids(recency.sorted(tiles, snapshots)), ids({tileOf(w1), tileOf(terminal), tileOf(notes)}));
}

TEST_F(TargetRecencyTest, ATabRanksOnlyByItsOwnVisit)
{
    recency.note(w1);
    // The rank goes up from a tab to its window but not down from the window to its tabs. V counts
    // as unvisited, ties with w2 and stays behind it.
    const WindowItem v = withTarget(w1, tab("V"));
    EXPECT_EQ(ids(recency.sorted({w2, v}, snapshots)), ids({w2, v}));
}

TEST_F(TargetRecencyTest, RevisitingMovesAhead)
{
    recency.note(w2);
    recency.note(w3);
    // Only the latest visit counts, so the second visit to w2 puts it ahead of w3.
    recency.note(w2);
    EXPECT_EQ(ids(recency.sorted({w1, w3, w2}, snapshots)), ids({w2, w3, w1}));
    EXPECT_EQ(ids(recency.flatSorted({w1, w3, w2})), ids({w2, w3, w1}));
}

TEST_F(TargetRecencyTest, PeekMembersLendTheirRank)
{
    WindowItem bundle = withTarget(w3, tab("P", "G"));
    bundle.peekMembers = {w2, t};
    // The bundle's own visit is the oldest, and w2 is both a member and the row it competes with.
    // Only the newer visit to the member T can put the bundle in front.
    recency.note(bundle);
    recency.note(w2);
    recency.note(t);
    EXPECT_EQ(ids(recency.sorted({w2, bundle}, snapshots)), ids({bundle, w2}));
}

TEST_F(TargetRecencyTest, AMemberInAnotherProcessLendsItsRank)
{
    WindowItem bundle = withTarget(w3, tab("P", "G"));
    const WindowItem elsewhere = window(20, 4);
    // Neither w3 nor w2 is visited, so the rank can come only from the member with pid 20,
    // although the bundle belongs to pid 10.
    bundle.peekMembers = {w3, elsewhere};
    recency.note(elsewhere);
    EXPECT_EQ(ids(recency.sorted({w2, bundle}, snapshots)), ids({bundle, w2}));
}

TEST_F(TargetRecencyTest, PruneKeepsOnlyListedRowsAndTargets)
{
    recency.note(t);
    recency.note(w2);
    // T's visit survives because window 1 is listed and its snapshot still has T. Window 3 was
    // never visited and stays last.
    recency.prune({w1, w2}, snapshots);
    EXPECT_EQ(ids(recency.sorted({w3, w1, w2}, snapshots)), ids({w2, w1, w3}));

    NavigationSnapshots withoutT{{1, snapshot(10, {tab("V")})}};
    recency.prune({w1, w2}, withoutT);
    // Sorted with the full snapshots on purpose: had the visit to T been kept, window 1 would
    // still rank ahead of window 3.
    EXPECT_EQ(ids(recency.sorted({w3, w1, w2}, snapshots)), ids({w2, w3, w1})) << "T's visit is gone";

    // With no rows listed nothing is kept, and the input order returns.
    recency.prune({}, snapshots);
    EXPECT_EQ(ids(recency.sorted({w3, w1, w2}, snapshots)), ids({w3, w1, w2}));
}

TEST_F(TargetRecencyTest, AWindowAndAGroupRankByTheirTargetsWhetherFewOrManyVisitsAreKept)
{
    // Fewer visits than window 1 has targets are looked at one by one; with more, each target is looked up.
    for (const int others : {0, 8}) {
        SCOPED_TRACE(others);
        TargetRecency fresh;
        // Windows 100 to 107 only add to the number of visits; they are never among the sorted
        // rows.
        for (int index = 0; index < others; ++index)
            fresh.note(window(20, uint32_t(100 + index)));
        // The same process, tab and group as T but in window 11: a target is told apart by its
        // window too.
        fresh.note(withTarget(window(10, 11), tab("T", "G")));
        fresh.note(w2);
        EXPECT_EQ(ids(fresh.sorted({w1, w2}, snapshots)), ids({w2, w1})) << "window 11's tab is none of window 1's";
        fresh.note(withTarget(w1, tab("V")));
        EXPECT_EQ(ids(fresh.sorted({w2, w1}, snapshots)), ids({w1, w2}));
        // The visit to V ranks window 1 but not group G, so both groups are unranked and keep
        // their order until T is noted.
        EXPECT_EQ(ids(fresh.sorted({otherGroup, g}, snapshots)), ids({otherGroup, g})) << "V is not in group G";
        fresh.note(t);
        EXPECT_EQ(ids(fresh.sorted({otherGroup, g}, snapshots)), ids({g, otherGroup}));
    }
}
