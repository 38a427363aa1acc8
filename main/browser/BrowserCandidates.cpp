/*
 * Expands a list of windows into switcher rows and keeps the window order. make finds each
 * window's snapshot through currentSnapshot and lets rowTargets choose and order its targets; each
 * target yields a copy of the window that carries it. A window without a usable snapshot passes
 * through as one plain row, as do all windows when the unit is windows.
 */
#include "browser/BrowserCandidates.h"

#include "browser/BrowserTabSupport.h"

#include <QSet>

#include <algorithm>

namespace {

using Kind = BrowserNavigationTarget::Kind;

// The snapshot that describes the window now; a reused window number of another process does not.
const BrowserNavigationSnapshot* currentSnapshot(const WindowItem& window, const NavigationSnapshots& snapshots)
{
    if (window.isFake || !BrowserTabSupport::supports(window.bundleID))
        return nullptr;
    const auto found = snapshots.constFind(window.id);
    if (found == snapshots.cend() || found->pid != window.pid || found->targets.isEmpty())
        return nullptr;
    // Points into the caller's snapshots, so it is valid only while they stay unchanged.
    return &*found;
}

// With tab A in group g, ungrouped tab B, and groups g and h, the tabs unit gives A, B, h, since h
// has no listed tab to stand for it. The groups unit gives g, h, B.
QList<BrowserNavigationTarget> rowTargets(const QList<BrowserNavigationTarget>& targets, ChromeSwitchUnit unit)
{
    QList<BrowserNavigationTarget> tabs;
    QList<BrowserNavigationTarget> groups;
    QSet<QString> listedGroups;
    for (const BrowserNavigationTarget& target : targets) {
        if (target.kind == Kind::group) {
            groups.append(target);
        } else {
            tabs.append(target);
            if (target.groupToken)
                listedGroups.insert(*target.groupToken);
        }
    }
    QList<BrowserNavigationTarget> rows;
    if (unit == ChromeSwitchUnit::tabs) {
        rows = tabs;
        for (const BrowserNavigationTarget& group : groups)
            if (!listedGroups.contains(group.token))
                rows.append(group);
    } else {
        rows = groups;
        for (const BrowserNavigationTarget& tab : tabs)
            if (!tab.groupToken)
                rows.append(tab);
    }
    // Stable, so the active rows and the others each keep their order.
    std::stable_partition(rows.begin(), rows.end(), [](const BrowserNavigationTarget& t) { return t.active; });
    return rows;
}

} // namespace

std::vector<WindowItem> BrowserCandidates::make(const std::vector<WindowItem>& windows, ChromeSwitchUnit unit,
                                                const NavigationSnapshots& snapshots)
{
    std::vector<WindowItem> result;
    result.reserve(windows.size());
    for (const WindowItem& window : windows) {
        const BrowserNavigationSnapshot* snapshot =
            unit == ChromeSwitchUnit::windows ? nullptr : currentSnapshot(window, snapshots);
        const QList<BrowserNavigationTarget> targets =
            snapshot ? rowTargets(snapshot->targets, unit) : QList<BrowserNavigationTarget>{};
        // This also catches a snapshot that yields no rows for the unit, so the window does not
        // vanish from the list.
        if (targets.isEmpty()) {
            result.push_back(window);
            continue;
        }
        for (const BrowserNavigationTarget& target : targets) {
            WindowItem row = window;
            row.browserTarget = target;
            result.push_back(std::move(row));
        }
    }
    return result;
}
