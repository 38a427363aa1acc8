/*
 * Records visited places and turns the record back into rows that are open now. Each visit is
 * stored under a row's identity and its history key; resolvedPlaces collects the open places that
 * carry a recorded identity or key and lets placeHistory_ choose from them. The const methods
 * share caches on the way: keys by text, places by window and by process, and on top the finished
 * list that historyPlaces serves smaller limits from. The places' rows come from PlacesTree, so an
 * entry whose place is no longer open yields nothing.
 */
#include "switcher/controller/SwitcherController.h"

#include "browser/PlacesTree.h"
#include "browser/SlackSidebar.h"
#include "platform/accessibility/Accessibility.h"
#include "windows/L10n.h"

#include <QSet>

#include <bitset>

namespace {
const QString historyNameKey = QStringLiteral("履歴");
// Beyond this many remembered place keys the table starts afresh.
constexpr qsizetype rememberedHistoryKeyLimit = 20000;
// Bits of the filter of the history's identities and keys: with the history full, about
// one candidate in 30 passes the filter without being named.
constexpr size_t hashFilterBits = 4096;
} // namespace

void SwitcherController::noteVisit(const WindowItem& row)
{
    forgetDerivedState();
    recency_.note(row);
    // Fake rows, application tiles and the History tile count for recency_ above but never become
    // place entries.
    if (row.isFake || row.representsApp || row.isHistory)
        return;
    placeHistory_.note(row.switchID(), historyKey(row));
}

QString SwitcherController::historyKey(const WindowItem& row)
{
    // A browser row is keyed by its target's title, so the tabs of one window are told apart
    // although they share the window's title.
    return PlaceHistory::key(row.bundleID, row.browserTarget ? row.browserTarget->title : row.title);
}

QString SwitcherController::rememberedHistoryKey(const WindowItem& row) const
{
    const QString name = row.browserTarget ? row.browserTarget->title : row.title;
    // Bundle "a" with name "b" gives "a\n\nb", and no bundle gives "\nb".
    const QString text = (row.bundleID ? *row.bundleID + u'\n' : QString()) + u'\n' + name;
    const auto known = historyKeys_.constFind(text);
    if (known != historyKeys_.constEnd())
        return *known;
    // Tested only on a miss and before the insert, so the table never exceeds 20000 texts; a
    // cleared key is simply computed again.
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
    // The stored list ends at historyPlaceLimit, so a longer one cannot be cut from it and is
    // resolved afresh without being stored.
    if (limit > historyPlaceLimit)
        return resolvedPlaces(limit);
    if (!historyPlaces_)
        historyPlaces_ = resolvedPlaces(historyPlaceLimit);
    // A smaller limit stops the same walk through the history earlier: its places are a prefix.
    const size_t count = std::min(size_t(std::max(limit, 0)), historyPlaces_->size());
    // A limit of 5 over 3 stored places copies 3, and a negative limit copies none.
    return Rows(historyPlaces_->begin(), historyPlaces_->begin() + ptrdiff_t(count));
}

SwitcherController::Rows SwitcherController::resolvedPlaces(int limit) const
{
    QSet<QString> ids;
    QSet<QString> keys;
    // The texts' hashes, as bits of a filter, answer most candidates with one bit each
    // instead of a look-up of the text or of its hash.
    std::bitset<hashFilterBits> hashes;
    for (const PlaceHistory::Entry& entry : placeHistory_.entries()) {
        ids.insert(entry.switchID);
        keys.insert(entry.key);
        // Identities and keys share the bits, so a set bit only means "perhaps": hashes 4 and 4100
        // both land on bit 4.
        hashes.set(qHash(entry.switchID) % hashFilterBits);
        hashes.set(qHash(entry.key) % hashFilterBits);
    }
    // Only rows that some entry names by identity or key can be chosen, and a key's
    // rows are all among them, so resolving over these alone gives the same places.
    Rows named;
    // placeCandidates answers for a whole process, so a second window of the same pid would list
    // its places twice.
    QSet<pid_t> seen;
    for (const WindowItem& window : items_) {
        if (ids.isEmpty())
            break;
        if (window.isFake || seen.contains(window.pid))
            continue;
        seen.insert(window.pid);
        for (const std::shared_ptr<const WindowPlaces>& windowPlaces : placeCandidates(window.pid)) {
            for (const PlaceCandidate& place : windowPlaces->places) {
                const bool namedByID = hashes.test(place.idHash % hashFilterBits) && ids.contains(place.id);
                const bool namedByKey = hashes.test(place.keyHash % hashFilterBits) && keys.contains(place.key);
                // The cached places are stored without asking isRemoved, so it is asked here on
                // each walk.
                if ((namedByID || namedByKey) && !isRemoved(place.row, place.id))
                    named.push_back(place.row);
            }
        }
    }
    return placeHistory_.resolve(
        named, [this](const WindowItem& row) { return rememberedHistoryKey(row); }, observedFront_, limit);
}

const SwitcherController::ProcessPlaces& SwitcherController::placeCandidates(pid_t pid) const
{
    auto known = placeCandidates_.find(pid);
    if (known == placeCandidates_.end()) {
        ProcessPlaces places;
        for (const WindowItem* window :
             PlacesTree::treeWindows(pid, items_, navigationByWindow_, &SwitcherController::supportsTabs))
            places.push_back(windowPlaces(*window));
        known = placeCandidates_.insert(pid, std::move(places));
    }
    // The reference points into placeCandidates_; callers must be done with it before that table
    // changes.
    return *known;
}

std::shared_ptr<const SwitcherController::WindowPlaces> SwitcherController::windowPlaces(const WindowItem& window) const
{
    // An unknown number yields a null pointer. A known one counts only while its stored listing
    // still matches the window; otherwise the rows are made again and replace the entry.
    if (const auto known = windowPlaces_.value(window.id); known && sameListing(known->listing, window))
        return known;
    auto made = std::make_shared<WindowPlaces>();
    made->listing = window;
    for (WindowItem& row : PlacesTree::flatWindowRows(window, navigationByWindow_, &SwitcherController::supportsTabs)) {
        QString id = row.switchID();
        QString key = rememberedHistoryKey(row);
        // Hashed before the push below moves id and key away.
        const size_t idHash = qHash(id);
        const size_t keyHash = qHash(key);
        made->places.push_back({std::move(row), std::move(id), std::move(key), idHash, keyHash});
    }
    windowPlaces_.insert(window.id, made);
    return made;
}

std::optional<BrowserNavigationTarget> SwitcherController::slackOpenPlace(const WindowItem& window,
                                                                           const BrowserNavigationSnapshot& snapshot)
{
    // Compares channel names, reduced the same way on both sides, and takes the first matching
    // tab. Another application, a title without a place or no such tab gives no target.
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
