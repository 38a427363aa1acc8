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
    if (found == snapshots.cend() || found->pid != appPid || found->targets.isEmpty())
        return nullptr;
    return &*found;
}

WindowItem targetRow(const WindowItem& window, const BrowserNavigationTarget& target)
{
    WindowItem row = window;
    row.browserTarget = target;
    row.treeIndent = (target.kind != Kind::group && target.groupToken) ? 1 : 0;
    return row;
}

} // namespace

std::vector<WindowItem> PlacesTree::rows(pid_t appPid, const std::vector<WindowItem>& windows,
                                         const NavigationSnapshots& snapshots, const IncludeTabs& includeTabs)
{
    std::vector<WindowItem> result;
    bool slackExpanded = false;
    for (const WindowItem& window : windows) {
        if (window.pid != appPid || window.isFake || window.representsApp)
            continue;
        const bool isSlack = window.bundleID && SlackSidebar::bundles().contains(*window.bundleID);
        if (isSlack && slackExpanded)
            continue;
        if (const BrowserNavigationSnapshot* snapshot = expansion(window, appPid, snapshots, includeTabs)) {
            for (const BrowserNavigationTarget& target : snapshot->targets)
                result.push_back(targetRow(window, target));
            slackExpanded = slackExpanded || isSlack;
        } else if (!isSlack) {
            result.push_back(window);
        }
    }
    return result;
}

std::vector<WindowItem> PlacesTree::flatRows(pid_t appPid, const std::vector<WindowItem>& windows,
                                             const NavigationSnapshots& snapshots, const IncludeTabs& includeTabs)
{
    std::vector<WindowItem> result;
    for (WindowItem& row : rows(appPid, windows, snapshots, includeTabs)) {
        if (row.browserTarget && row.browserTarget->kind == Kind::group)
            continue;
        row.treeIndent = 0;
        result.push_back(std::move(row));
    }
    return result;
}
