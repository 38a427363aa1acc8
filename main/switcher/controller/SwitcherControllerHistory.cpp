#include "switcher/controller/SwitcherController.h"

#include "browser/PlacesTree.h"
#include "browser/SlackSidebar.h"
#include "platform/accessibility/Accessibility.h"
#include "windows/L10n.h"

#include <QSet>

namespace {
const QString historyNameKey = QStringLiteral("履歴");
// Beyond this many remembered place keys the table starts afresh.
constexpr qsizetype rememberedHistoryKeyLimit = 20000;
} // namespace

void SwitcherController::noteVisit(const WindowItem& row)
{
    forgetDerivedState();
    recency_.note(row);
    if (row.isFake || row.representsApp || row.isHistory)
        return;
    placeHistory_.note(row.switchID(), historyKey(row));
}

QString SwitcherController::historyKey(const WindowItem& row)
{
    return PlaceHistory::key(row.bundleID, row.browserTarget ? row.browserTarget->title : row.title);
}

QString SwitcherController::rememberedHistoryKey(const WindowItem& row) const
{
    const QString name = row.browserTarget ? row.browserTarget->title : row.title;
    const QString text = (row.bundleID ? *row.bundleID + u'\n' : QString()) + u'\n' + name;
    const auto known = historyKeys_.constFind(text);
    if (known != historyKeys_.constEnd())
        return *known;
    if (historyKeys_.size() >= rememberedHistoryKeyLimit)
        historyKeys_.clear();
    const QString key = historyKey(row);
    historyKeys_.insert(text, key);
    return key;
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
    const auto known = historyPlacesByLimit_.constFind(limit);
    if (known != historyPlacesByLimit_.constEnd())
        return *known;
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
    const Rows places = placeHistory_.resolve(
        rows, [this](const WindowItem& row) { return rememberedHistoryKey(row); }, observedFront_, limit);
    historyPlacesByLimit_.insert(limit, places);
    return places;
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
