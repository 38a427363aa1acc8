/*
 * Expands one application's windows into list rows. `treeWindows` picks the windows, then
 * `appendWindowRows` replaces each with one row per snapshot target or keeps the window itself.
 * Both steps ask `expansion`, so they agree on which windows have usable targets. The flat
 * variants filter these same rows and therefore keep their order.
 */
#include "browser/PlacesTree.h"

#include "browser/SlackSidebar.h"

namespace {

using Kind = BrowserNavigationTarget::Kind;

// The snapshot to list the window through, when its application shows tabs and the
// snapshot still belongs to that application.
const BrowserNavigationSnapshot* expansion(const WindowItem& window, pid_t appPid,
                                           const NavigationSnapshots& snapshots,
                                           const PlacesTree::IncludeTabs& includeTabs)
{
    if (!includeTabs(window.bundleID))
        return nullptr;
    const auto found = snapshots.constFind(window.id);
    // The process check rejects a snapshot filed under this window number for another process. An
    // empty target list counts as no snapshot, so the window does not vanish from the list.
    if (found == snapshots.cend() || found->pid != appPid || found->targets.isEmpty())
        return nullptr;
    // The pointer leads into the hash and holds only while `snapshots` is not changed.
    return &*found;
}

WindowItem targetRow(const WindowItem& window, const BrowserNavigationTarget& target)
{
    // Starting from a copy keeps the window's number, process and other fields on each row. Only a
    // target inside a group is indented; group rows and ungrouped targets stay at 0.
    WindowItem row = window;
    row.browserTarget = target;
    row.treeIndent = (target.kind != Kind::group && target.groupToken) ? 1 : 0;
    return row;
}

// A listed window's rows: its snapshot's targets, or the window itself.
void appendWindowRows(std::vector<WindowItem>& rows, const WindowItem& window, const NavigationSnapshots& snapshots,
                      const PlacesTree::IncludeTabs& includeTabs)
{
    const BrowserNavigationSnapshot* snapshot = expansion(window, window.pid, snapshots, includeTabs);
    if (!snapshot) {
        rows.push_back(window);
        return;
    }
    for (const BrowserNavigationTarget& target : snapshot->targets)
        rows.push_back(targetRow(window, target));
}

std::vector<WindowItem> flattened(std::vector<WindowItem> rows)
{
    std::vector<WindowItem> result;
    for (WindowItem& row : rows) {
        // A row without a target is an unexpanded window and stays.
        if (row.browserTarget && row.browserTarget->kind == Kind::group)
            continue;
        row.treeIndent = 0;
        result.push_back(std::move(row));
    }
    return result;
}

} // namespace

std::vector<const WindowItem*> PlacesTree::treeWindows(pid_t appPid, const std::vector<WindowItem>& windows,
                                                       const NavigationSnapshots& snapshots,
                                                       const IncludeTabs& includeTabs)
{
    // The pointers lead into `windows`, so that vector must outlive the result and not be resized
    // meanwhile.
    std::vector<const WindowItem*> result;
    bool slackExpanded = false;
    for (const WindowItem& window : windows) {
        if (window.pid != appPid || window.isFake || window.representsApp)
            continue;
        const bool isSlack = window.bundleID && SlackSidebar::bundles().contains(*window.bundleID);
        if (isSlack && slackExpanded)
            continue;
        const bool expands = expansion(window, appPid, snapshots, includeTabs) != nullptr;
        // A Slack window that does not expand is left out, even when none does. Of three Slack
        // windows where the second and third have snapshots, just the second is returned: the
        // first fails here and the third is skipped above.
        if (expands || !isSlack)
            result.push_back(&window);
        slackExpanded = slackExpanded || (isSlack && expands);
    }
    return result;
}

std::vector<WindowItem> PlacesTree::rows(pid_t appPid, const std::vector<WindowItem>& windows,
                                         const NavigationSnapshots& snapshots, const IncludeTabs& includeTabs)
{
    std::vector<WindowItem> result;
    for (const WindowItem* window : treeWindows(appPid, windows, snapshots, includeTabs))
        appendWindowRows(result, *window, snapshots, includeTabs);
    return result;
}

std::vector<WindowItem> PlacesTree::flatRows(pid_t appPid, const std::vector<WindowItem>& windows,
                                             const NavigationSnapshots& snapshots, const IncludeTabs& includeTabs)
{
    return flattened(rows(appPid, windows, snapshots, includeTabs));
}

std::vector<WindowItem> PlacesTree::flatWindowRows(const WindowItem& window, const NavigationSnapshots& snapshots,
                                                   const IncludeTabs& includeTabs)
{
    std::vector<WindowItem> rows;
    // No selection happens here: a Slack window that `treeWindows` passes over would still give
    // its rows. Callers therefore choose the window there first.
    appendWindowRows(rows, window, snapshots, includeTabs);
    return flattened(std::move(rows));
}
