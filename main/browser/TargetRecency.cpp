#include "browser/TargetRecency.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace {

using Kind = BrowserNavigationTarget::Kind;

// Whether a target's visit counts for the row: every target for a window, the group's own
// tabs for a group row.
bool countsFor(const WindowItem& item, const BrowserNavigationTarget& target)
{
    if (!item.browserTarget)
        return true;
    return target.kind == Kind::tab && target.groupToken && *target.groupToken == item.browserTarget->token;
}

// Stable, highest key first: items with equal keys keep their input order.
std::vector<WindowItem> sortedByKey(const std::vector<WindowItem>& items,
                                    const std::function<int64_t(const WindowItem&)>& key)
{
    std::vector<std::pair<int64_t, size_t>> ranked;
    ranked.reserve(items.size());
    for (size_t index = 0; index < items.size(); ++index)
        ranked.emplace_back(key(items[index]), index);
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<WindowItem> result;
    result.reserve(items.size());
    for (const auto& [rank, index] : ranked)
        result.push_back(items[index]);
    return result;
}

} // namespace

void TargetRecency::note(const WindowItem& item)
{
    ++clock_;
    visits_.insert(item.switchID(), Visit{clock_, item.pid});
}

void TargetRecency::prune(const std::vector<WindowItem>& windows, const NavigationSnapshots& snapshots)
{
    if (visits_.isEmpty())
        return;
    QSet<QString> live;
    for (const WindowItem& window : windows) {
        live.insert(window.switchID());
        const auto snapshot = snapshots.constFind(window.id);
        if (snapshot == snapshots.cend())
            continue;
        WindowItem targetRow = window;
        for (const BrowserNavigationTarget& target : snapshot->targets) {
            targetRow.browserTarget = target;
            live.insert(targetRow.switchID());
        }
    }
    retain([&live](const QString& switchID) { return live.contains(switchID); });
}

void TargetRecency::retain(const std::function<bool(const QString& switchID)>& keeps)
{
    visits_.removeIf([&keeps](const QHash<QString, Visit>::iterator it) { return !keeps(it.key()); });
}

QSet<pid_t> TargetRecency::visitedProcesses() const
{
    QSet<pid_t> processes;
    for (const Visit& entry : visits_)
        processes.insert(entry.pid);
    return processes;
}

int64_t TargetRecency::rank(const WindowItem& item, const NavigationSnapshots& snapshots, const QSet<pid_t>& visited) const
{
    // The History entry's identity names no process, and members may lie in other processes.
    if (!item.isHistory && item.peekMembers.empty() && !visited.contains(item.pid))
        return 0;
    int64_t best = visit(item.switchID());
    if (!item.peekMembers.empty()) {
        for (const WindowItem& member : item.peekMembers)
            best = std::max(best, rank(member, snapshots, visited));
        return best;
    }
    if (item.browserTarget && item.browserTarget->kind == Kind::tab)
        return best;
    // An application tile stands for the window it was made from: a visit of that window,
    // or of a tab in it, is a visit of the application.
    if (item.representsApp) {
        WindowItem window = item;
        window.representsApp = false;
        best = std::max(best, visit(window.switchID()));
    }
    // The History entry's targets would all have its own identity.
    const auto snapshot = snapshots.constFind(item.id);
    if (snapshot == snapshots.cend() || item.isHistory)
        return best;
    return std::max(best, latestTargetVisit(item, *snapshot));
}

int64_t TargetRecency::latestTargetVisit(const WindowItem& item, const BrowserNavigationSnapshot& snapshot) const
{
    const QString prefix = item.windowIDPrefix();
    const auto counts = [&](QStringView token) {
        return std::any_of(snapshot.targets.begin(), snapshot.targets.end(), [&](const BrowserNavigationTarget& target) {
            return target.token == token && countsFor(item, target);
        });
    };
    int64_t latest = 0;
    // With fewer visits kept than the window has targets, looking at the visits is cheaper
    // than making the identity of every target.
    if (visits_.size() < snapshot.targets.size()) {
        for (auto entry = visits_.cbegin(); entry != visits_.cend(); ++entry) {
            if (entry->clock > latest && entry.key().startsWith(prefix) &&
                counts(QStringView(entry.key()).sliced(prefix.size())))
                latest = entry->clock;
        }
        return latest;
    }
    for (const BrowserNavigationTarget& target : snapshot.targets) {
        if (countsFor(item, target))
            latest = std::max(latest, visit(prefix + target.token));
    }
    return latest;
}

std::vector<WindowItem> TargetRecency::sorted(const std::vector<WindowItem>& items,
                                              const NavigationSnapshots& snapshots) const
{
    if (visits_.isEmpty())
        return items;
    const QSet<pid_t> visited = visitedProcesses();
    return sortedByKey(items, [&](const WindowItem& item) { return rank(item, snapshots, visited); });
}

std::vector<WindowItem> TargetRecency::flatSorted(const std::vector<WindowItem>& items) const
{
    return sortedByKey(items, [this](const WindowItem& item) { return visit(item.switchID()); });
}
