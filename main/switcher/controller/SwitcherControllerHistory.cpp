#include "switcher/controller/SwitcherController.h"

#include "browser/PlacesTree.h"
#include "browser/SlackSidebar.h"
#include "platform/accessibility/Accessibility.h"
#include "windows/L10n.h"

#include <QSet>

namespace {
const QString historyNameKey = QStringLiteral("履歴");
}

void SwitcherController::noteVisit(const WindowItem& row)
{
    recency_.note(row);
    if (row.isFake || row.representsApp || row.isHistory)
        return;
    placeHistory_.note(row.switchID(), historyKey(row));
}

QString SwitcherController::historyKey(const WindowItem& row)
{
    return PlaceHistory::key(row.bundleID, row.browserTarget ? row.browserTarget->title : row.title);
}

WindowItem SwitcherController::historyTile()
{
    WindowItem tile;
    tile.title = L10n::text(historyNameKey);
    tile.appName = tile.title;
    tile.element = platform::Accessibility::shared().systemWide();
    tile.isHistory = true;
    return tile;
}

SwitcherController::Rows SwitcherController::historyPlaces(int limit) const
{
    QList<pid_t> processes;
    QSet<pid_t> seen;
    for (const WindowItem& row : items_) {
        if (row.isFake || seen.contains(row.pid))
            continue;
        seen.insert(row.pid);
        processes.append(row.pid);
    }
    Rows rows;
    for (const pid_t pid : processes) {
        for (WindowItem& row : PlacesTree::flatRows(pid, items_, navigationByWindow_, &SwitcherController::supportsTabs)) {
            if (!isRemoved(row))
                rows.push_back(std::move(row));
        }
    }
    return placeHistory_.resolve(rows, &SwitcherController::historyKey, observedFront_, limit);
}

std::optional<BrowserNavigationTarget> SwitcherController::slackOpenPlace(const WindowItem& window,
                                                                           const BrowserNavigationSnapshot& snapshot)
{
    if (!window.bundleID || !SlackSidebar::bundles().contains(*window.bundleID))
        return std::nullopt;
    const std::optional<QString> place = SlackSidebar::placeName(window.title);
    if (!place)
        return std::nullopt;
    const QString channel = SlackSidebar::channelName(*place);
    for (const BrowserNavigationTarget& target : snapshot.targets) {
        if (target.kind == BrowserNavigationTarget::Kind::tab && SlackSidebar::channelName(target.title) == channel)
            return target;
    }
    return std::nullopt;
}
