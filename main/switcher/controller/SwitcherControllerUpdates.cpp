/*
 * Takes in new window lists and answers about browser windows, and brings an open session up to
 * date while keeping its order and selection where it can. update() replaces items_ and drops what
 * was kept for windows and processes that are gone; the callbacks store one answer for a window or
 * process. New lists and navigation answers then run the same chain: pruneTargetState(),
 * observeFront(), mergeSession(). Tables built from a listing or snapshot are kept until that
 * source changes, so code that changes a source must also call the matching forget method.
 */
#include "switcher/controller/SwitcherController.h"

#include "browser/BrowserTabObserver.h"
#include "browser/BrowserTabSupport.h"
#include "browser/SidebarSources.h"
#include "platform/workspace/Workspace.h"
#include "switcher/CandidateBlocks.h"
#include "switcher/CandidateDisplayLimit.h"

#include <QSet>

#include <algorithm>
#include <iterator>

namespace {

// Gives -1 when no row has the identity, which the merges take as a sign to fall back on the old
// position.
int indexOfID(const SwitcherController::Rows& rows, const QString& id)
{
    for (int index = 0; index < int(rows.size()); ++index) {
        if (rows[size_t(index)].switchID() == id)
            return index;
    }
    return -1;
}

// The first row for each identity.
QHash<QString, const WindowItem*> byIdentity(const SwitcherController::Rows& rows)
{
    // The values point into rows, so the table is usable only while that list stays alive and
    // unchanged.
    QHash<QString, const WindowItem*> table;
    table.reserve(qsizetype(rows.size()));
    for (const WindowItem& row : rows) {
        const QString id = row.switchID();
        if (!table.contains(id))
            table.insert(id, &row);
    }
    return table;
}

} // namespace

// Replaces the window list. The order matters: changes are found against the old list, the tables
// are then pruned against the new one, and the session is merged last, when the front item has
// been observed.
void SwitcherController::update(const Rows& list)
{
    // Must run before the assignment below, as it compares the old rows with the new ones.
    forgetChangedListings(items_, list);
    items_ = list;
    // Makes pruneTargetState() gather the identities of the whole list again instead of patching
    // the windows in changedWindows.
    listedIdentities_.stale = true;
    forgetDerivedState();
    icons_.prefetch(QList<WindowItem>(items_.begin(), items_.end()));
    refreshFavicons(items_);
    // Number and process are kept as a pair because a window number can pass to another process. A
    // snapshot stays only if both still match, while the other window tables go by the number
    // alone.
    QSet<QPair<uint32_t, pid_t>> listed;
    QSet<uint32_t> listedWindows;
    QSet<pid_t> listedPids;
    for (const WindowItem& row : items_) {
        listed.insert({row.id, row.pid});
        listedWindows.insert(row.id);
        listedPids.insert(row.pid);
    }
    // A window's search rows outlive a new list while its listing stays the same.
    windowSearchRows_.removeIf([&](const auto& entry) { return !listedWindows.contains(entry.key()); });
    windowIdentities_.removeIf([&](const auto& entry) { return !listedWindows.contains(entry.key()); });
    windowPlaces_.removeIf([&](const auto& entry) { return !listedWindows.contains(entry.key()); });
    navigationByWindow_.removeIf([&](const NavigationSnapshots::iterator& entry) {
        const bool gone = !listed.contains({entry.key(), entry.value().pid});
        // This runs while navigationByWindow_ is being filtered, so forgetSnapshotDerivedState()
        // must leave that table itself alone.
        if (gone)
            forgetSnapshotDerivedState(entry.key());
        return gone;
    });
    // Pages of a process that is gone must not show for a new process that gets its number.
    historyByPid_.removeIf([&](const decltype(historyByPid_)::iterator& entry) { return !listedPids.contains(entry.key()); });
    historyIcons_.removeIf([&](const decltype(historyIcons_)::iterator& entry) { return !listedPids.contains(entry.key()); });
    pruneTargetState();
    observeFront();
    mergeSession();
}

// Asks the browser about a window again only when its title differs from the one at the last
// request, so repeated lists with the same titles cost no new requests. Windows that left the
// list, or whose browser can no longer be refreshed, are forgotten everywhere.
void SwitcherController::refreshFavicons(const Rows& list)
{
    QSet<uint32_t> live;
    for (const WindowItem& row : list) {
        if (!canRefreshBrowser(row.bundleID))
            continue;
        live.insert(row.id);
        const auto known = faviconTitles_.constFind(row.id);
        if (known != faviconTitles_.constEnd() && *known == row.title)
            continue;
        // Stored before the request, so the next list with this title does not ask again, whatever
        // the answer is.
        faviconTitles_.insert(row.id, row.title);
        browser_->refresh(row);
    }
    // A copy of the keys, because the loop removes entries from the table it walks.
    const QList<uint32_t> windows = faviconTitles_.keys();
    for (const uint32_t window : windows) {
        if (live.contains(window))
            continue;
        faviconTitles_.remove(window);
        browser_->forget(window);
        BrowserTabObserver::shared().forget(window);
        tabsByWindow_.remove(window);
        icons_.setFavicon(std::nullopt, window, 0);
    }
}

// Drops visits and target icons whose identity is no longer listed. If the list is not stale and
// no window's snapshot changed, the counts still hold and the gathering is skipped.
void SwitcherController::pruneTargetState()
{
    // The same identities as the visit clock's own pruning and the icons' targets, from
    // each window's kept identities.
    if (listedIdentities_.stale) {
        // windowIdentities() hands back the same object for an unchanged listing, so the recount
        // below can tell unchanged windows by their pointers.
        IdentityParts listed;
        listed.reserve(items_.size());
        for (const WindowItem& row : items_)
            listed.push_back(windowIdentities(row));
        recountListedIdentities(std::move(listed));
    } else if (!listedIdentities_.changedWindows.isEmpty()) {
        // The list is the one counted: only the windows with a new snapshot have other identities.
        IdentityParts listed = listedIdentities_.counted;
        for (std::shared_ptr<const WindowIdentities>& part : listed) {
            if (listedIdentities_.changedWindows.contains(part->listing.id))
                part = windowIdentities(part->listing);
        }
        // The windows replaced above got new objects because forgetSnapshotDerivedState() had
        // removed their kept ones.
        recountListedIdentities(std::move(listed));
    }
    const QHash<QString, int>& windows = listedIdentities_.windows;
    const QHash<QString, int>& targets = listedIdentities_.targets;
    // A visit may belong to a window or to one of its targets, so either table keeps it; an icon
    // belongs to a target alone.
    recency_.retain([&](const QString& id) { return windows.contains(id) || targets.contains(id); });
    targetIcons_.removeIf([&](const QHash<QString, TargetIcon>::iterator& entry) { return !targets.contains(entry.key()); });
}

// Updates the use counts by the difference between the counted parts and the new ones, so an
// almost unchanged list costs little string work. Parts are compared by pointer, which is reliable
// because counted keeps the old objects alive and their addresses cannot be reused meanwhile.
void SwitcherController::recountListedIdentities(IdentityParts listed)
{
    IdentityParts& counted = listedIdentities_.counted;
    IdentityParts left;
    IdentityParts came;
    // Compares position by position first, which leaves little to sort when the list kept its
    // order. Going from A, B to B, D puts A, B in left and B, D in came; the set differences then
    // give A as removed and D as added.
    for (size_t index = 0; index < std::max(counted.size(), listed.size()); ++index) {
        const bool same = index < counted.size() && index < listed.size() && counted[index] == listed[index];
        if (!same && index < counted.size())
            left.push_back(counted[index]);
        if (!same && index < listed.size())
            came.push_back(listed[index]);
    }
    // A reordered list moves parts without changing them: only what one side holds more
    // often than the other counts.
    std::sort(left.begin(), left.end());
    std::sort(came.begin(), came.end());
    IdentityParts removed;
    IdentityParts added;
    std::set_difference(left.begin(), left.end(), came.begin(), came.end(), std::back_inserter(removed));
    std::set_difference(came.begin(), came.end(), left.begin(), left.end(), std::back_inserter(added));
    // A new entry starts at zero, and an entry that returns to zero is removed, so contains() on
    // these tables means that some listed window still uses the identity.
    const auto count = [](QHash<QString, int>& table, const QString& id, int change) {
        int& uses = table[id];
        uses += change;
        if (uses == 0)
            table.remove(id);
    };
    const auto countPart = [&](const WindowIdentities& part, int change) {
        count(listedIdentities_.windows, part.window, change);
        for (const QString& target : part.targets)
            count(listedIdentities_.targets, target, change);
    };
    // Adding comes before removing, so an identity held by both an old and a new part goes from 1
    // to 2 and back to 1 instead of leaving the table and returning.
    for (const std::shared_ptr<const WindowIdentities>& part : added)
        countPart(*part, 1);
    for (const std::shared_ptr<const WindowIdentities>& part : removed)
        countPart(*part, -1);
    counted = std::move(listed);
    listedIdentities_.stale = false;
    listedIdentities_.changedWindows.clear();
}

// Returns the window's own identity and those of its snapshot's targets, reusing the kept object
// while the listing is the same. The check does not look at the snapshot, so a changed snapshot
// has to remove the entry through forgetSnapshotDerivedState().
std::shared_ptr<const SwitcherController::WindowIdentities> SwitcherController::windowIdentities(const WindowItem& row)
{
    if (const auto known = windowIdentities_.value(row.id); known && sameListing(known->listing, row))
        return known;
    auto identities = std::make_shared<WindowIdentities>();
    identities->listing = row;
    identities->window = row.switchID();
    if (const auto snapshot = navigationByWindow_.constFind(row.id); snapshot != navigationByWindow_.constEnd()) {
        // One copy of the row takes each target in turn, since switchID() is asked of a row
        // together with its target.
        WindowItem targetRow = row;
        for (const BrowserNavigationTarget& target : snapshot->targets) {
            targetRow.browserTarget = target;
            identities->targets.push_back(targetRow.switchID());
        }
    }
    windowIdentities_.insert(row.id, identities);
    return identities;
}

// Notes a visit when the item in front has changed, whether the switcher or something else brought
// it there. Cases that cannot be settled yet return without touching observedFront_, so a later
// list or snapshot can still settle them.
void SwitcherController::observeFront()
{
    if (items_.empty())
        return;
    WindowItem front = items_.front();
    // The first row counts as the front window only if its process is also the frontmost one; the
    // two can disagree.
    const pid_t frontmost = platform::Workspace::shared().frontmostPid();
    if (frontmost == 0 || frontmost != front.pid)
        return;
    const auto snapshot = navigationByWindow_.constFind(front.id);
    if (BrowserTabSupport::supports(front.bundleID) && snapshot != navigationByWindow_.constEnd()) {
        // A snapshot with another title does not describe the window as listed now, and going on
        // could credit the visit to the wrong tab.
        if (snapshot->windowTitle != front.title)
            return;
        const bool sidebar = SidebarSources::supports(front.bundleID);
        std::optional<BrowserNavigationTarget> target;
        for (const BrowserNavigationTarget& candidate : snapshot->targets) {
            // Apps with a sidebar source mark the open place by current, the others by active.
            if (candidate.kind == BrowserNavigationTarget::Kind::tab && (sidebar ? candidate.current : candidate.active)) {
                target = candidate;
                break;
            }
        }
        if (!target)
            target = slackOpenPlace(front, *snapshot);
        if (target)
            front.browserTarget = target;
    }
    const QString id = front.switchID();
    if (pendingTab_) {
        // Within the wait after a commit, a front item other than the committed one is ignored, so
        // the window being left does not get a new visit. Once the committed item appears or the
        // deadline passes, the wait is over.
        if (pendingTab_->id != id && platform::Dispatcher::shared().clock().wall() < pendingTab_->until)
            return;
        pendingTab_.reset();
    }
    if (observedFront_ == id)
        return;
    observedFront_ = id;
    forgetDerivedState();
    noteVisit(front);
}

// Fits fresh candidates into the open session. Tiles that still exist keep their order and take
// the new row data, vanished ones go, and newcomers are added at the end, so tiles do not trade
// places under the user.
void SwitcherController::mergeSession()
{
    // A session that starts with a fake tile is left as it is; an empty one is merged and can fill
    // up.
    if (!session_ || (!session_->empty() && session_->front().isFake))
        return;
    forgetDerivedState();
    const Rows fresh = candidates();
    candidateTotalCount_ = int(fresh.size());
    const QHash<QString, const WindowItem*> freshByID = byIdentity(fresh);

    // Saved as an identity because the index may mean another tile after the merge.
    std::optional<QString> selectedID;
    if (selected_ >= 0 && selected_ < int(session_->size()))
        selectedID = (*session_)[size_t(selected_)].switchID();

    Rows tiles;
    QSet<QString> keptIDs;
    for (const WindowItem& tile : *session_) {
        if (tile.isHistory) {
            tiles.push_back(tile);
            continue;
        }
        const QString id = tile.switchID();
        const WindowItem* current = freshByID.value(id);
        // Dropped identities stay out even while the candidates still contain them, both here and
        // among the newcomers.
        if (!current || dropped_.contains(id))
            continue;
        tiles.push_back(*current);
        keptIDs.insert(id);
    }
    // The History tile is no candidate and takes no room from the applications.
    const int room = std::max(0, CandidateDisplayLimit::maximum - int(keptIDs.size()));
    Rows newcomers;
    for (const WindowItem& row : fresh) {
        const QString id = row.switchID();
        if (!keptIDs.contains(id) && !dropped_.contains(id))
            newcomers.push_back(row);
    }
    // Recency decides who gets in, but not where: if X, Y, Z are new, rank as Z, X, Y and there is
    // room for two, X and Z are added in that order.
    QSet<QString> admitted;
    if (room > 0) {
        const Rows ranked = recency_.sorted(newcomers, navigationByWindow_);
        for (size_t index = 0; index < std::min(size_t(room), ranked.size()); ++index)
            admitted.insert(ranked[index].switchID());
    }
    for (const WindowItem& row : newcomers) {
        if (admitted.contains(row.switchID()))
            tiles.push_back(row);
    }
    const int previous = selected_;
    session_ = std::move(tiles);
    const int found = selectedID ? indexOfID(*session_, *selectedID) : -1;
    // If the selected tile is gone, its position is kept as far as the list reaches: with tile 4
    // of five removed, min(3, 4) selects tile 3. An empty session gives at most 0.
    selected_ = found >= 0 ? found : std::min(std::max(int(session_->size()) - 1, 0), previous);

    if (searchQuery_ || !peekSession_) {
        refreshPanel();
        return;
    }
    // May close the peek, so the panel is refreshed after it.
    mergePeek();
    refreshPanel();
}

// Does for the peek rows what mergeSession() does for the tiles, and relies on session_ and
// selected_ being already merged. The peek closes if the selected tile is no longer its parent or
// has no children left.
void SwitcherController::mergePeek()
{
    std::optional<QString> selectedRow;
    if (peekSelected_ >= 0 && peekSelected_ < int(peekSession_->size()))
        selectedRow = (*peekSession_)[size_t(peekSelected_)].switchID();
    if (selected_ < 0 || selected_ >= int(session_->size()) || !peekParentKey_ ||
        *peekParentKey_ != CandidateBlocks::blockKey((*session_)[size_t(selected_)])) {
        collapsePeek();
        return;
    }
    const WindowItem tile = (*session_)[size_t(selected_)];
    peekPlace_ = tile;
    const Rows children = peekChildren(tile);
    if (children.empty()) {
        collapsePeek();
        return;
    }
    // Rows already shown come first in their old order, with new data, and new children follow.
    // placed keeps a repeated identity from appearing twice.
    const QHash<QString, const WindowItem*> childByID = byIdentity(children);
    Rows rows;
    QSet<QString> placed;
    for (const WindowItem& row : *peekSession_) {
        const QString id = row.switchID();
        if (const WindowItem* child = childByID.value(id); child && !placed.contains(id)) {
            rows.push_back(*child);
            placed.insert(id);
        }
    }
    for (const WindowItem& child : children) {
        const QString id = child.switchID();
        if (!placed.contains(id)) {
            rows.push_back(child);
            placed.insert(id);
        }
    }
    // Counted before the cut below, so the total also covers children that are not shown.
    peekTotalCount_ = int(children.size());
    if (rows.size() > size_t(CandidateDisplayLimit::maximum))
        rows.resize(CandidateDisplayLimit::maximum);
    const int previous = peekSelected_;
    peekSession_ = std::move(rows);
    const int found = selectedRow ? indexOfID(*peekSession_, *selectedRow) : -1;
    // The children are not empty here, so there is at least one row and the fallback index does
    // not drop below zero because of the size.
    peekSelected_ = found >= 0 ? found : std::min(int(peekSession_->size()) - 1, previous);
}

bool SwitcherController::sameListing(const WindowItem& a, const WindowItem& b)
{
    // Rows with a target or members are no listings and never count as the same.
    if (a.browserTarget || b.browserTarget || !a.peekMembers.empty() || !b.peekMembers.empty())
        return false;
    // The kept identities and place candidates rest on this comparison: a field they depend on
    // must be part of it, or a row that differs in that field alone would keep its old entries.
    return a.id == b.id && a.pid == b.pid && a.title == b.title && a.appName == b.appName && a.bundleID == b.bundleID &&
           a.element == b.element && a.isFake == b.isFake && a.representsApp == b.representsApp &&
           a.isOffSpace == b.isOffSpace && a.treeIndent == b.treeIndent && a.isHistory == b.isHistory;
}

// Finds the processes whose own rows changed in content, number or order, and drops their place
// candidates. Order between processes does not count: A1, B1, A2 turning into B1, A1, A2 changes
// nothing, while A2 before A1 changes A.
void SwitcherController::forgetChangedListings(const Rows& before, const Rows& after)
{
    QHash<pid_t, std::vector<const WindowItem*>> former;
    for (const WindowItem& row : before)
        former[row.pid].push_back(&row);
    QHash<pid_t, size_t> seen;
    QSet<pid_t> changed;
    for (const WindowItem& row : after) {
        const std::vector<const WindowItem*>& rows = former[row.pid];
        // Counts the rows met so far for this process, which is also the index of the former row
        // to compare with. A process new to the list has no former rows and so counts as changed
        // at once.
        size_t& next = seen[row.pid];
        if (next >= rows.size() || !sameListing(*rows[next], row))
            changed.insert(row.pid);
        ++next;
    }
    for (auto process = former.cbegin(); process != former.cend(); ++process) {
        // Catches rows missing at the end, such as two before and one now, and processes that are
        // gone, for which value() gives 0.
        if (seen.value(process.key()) != process->size())
            changed.insert(process.key());
    }
    for (const pid_t pid : changed)
        placeCandidates_.remove(pid);
}

// Drops what was built from the window's snapshot, and must be called whenever that snapshot
// changes or goes. The entry in changedWindows tells the next pruneTargetState() to count this
// window again. Place candidates are kept by process, so those of the owning process go as a
// whole.
void SwitcherController::forgetSnapshotDerivedState(uint32_t window)
{
    duplicateTokens_.remove(window);
    windowSearchRows_.remove(window);
    windowIdentities_.remove(window);
    windowPlaces_.remove(window);
    listedIdentities_.changedWindows.insert(window);
    for (const WindowItem& listed : items_) {
        if (listed.id == window)
            placeCandidates_.remove(listed.pid);
    }
}

// The pointer leads into items_ and is good only until the list is replaced or reordered.
const WindowItem* SwitcherController::firstItem(uint32_t window) const
{
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const WindowItem& row) { return row.id == window; });
    return found == items_.end() ? nullptr : &*found;
}

bool SwitcherController::sessionShowsWindow(uint32_t window) const
{
    return session_ && std::any_of(session_->begin(), session_->end(), [&](const WindowItem& tile) { return tile.id == window; });
}

// Stores a navigation answer for a listed window; an answer for another window is ignored. An
// answer without a snapshot leaves the previous one in place, but the front and the session are
// still brought up to date.
void SwitcherController::onNavigation(uint32_t window, const std::optional<BrowserNavigationSnapshot>& snapshot)
{
    const WindowItem* row = firstItem(window);
    if (!row)
        return;
    if (snapshot) {
        // Most answers find what the last one did, and what was made from it still holds.
        const auto known = navigationByWindow_.constFind(window);
        // Has to be worked out before the insert, which overwrites the old snapshot it is compared
        // with.
        const bool changed = known == navigationByWindow_.constEnd() || !(*known == *snapshot);
        navigationByWindow_.insert(window, *snapshot);
        forgetDerivedState();
        if (changed)
            forgetSnapshotDerivedState(window);
        BrowserTabObserver::shared().watch(*row, snapshot->targets, weakly([window](SwitcherController& self) {
            // The window is looked up again when the observer calls back, as the row captured now
            // may be gone by then.
            if (const WindowItem* current = self.firstItem(window))
                self.browser_->refresh(*current, 0);
        }));
    }
    pruneTargetState();
    observeFront();
    mergeSession();
}

void SwitcherController::onHistory(pid_t pid, const QList<BrowserInfoProvider::HistoryEntry>& entries)
{
    const auto known = historyByPid_.constFind(pid);
    // The comparison must precede the insert. Equal entries leave the icons and the session
    // untouched.
    const bool unchanged = known != historyByPid_.constEnd() && *known == entries;
    historyByPid_.insert(pid, entries);
    if (!unchanged) {
        QHash<QString, TargetIcon>& pages = historyIcons_[pid];
        // Starts afresh, so icons of pages that left the history do not stay behind.
        pages.clear();
        for (const BrowserInfoProvider::HistoryEntry& entry : entries) {
            if (entry.icon)
                pages.insert(entry.url, TargetIcon{icons_.faviconIcon(*entry.icon, pid), *entry.icon});
        }
        forgetDerivedState();
        mergeSession();
    }
}

// The tabs are stored even when the session does not show the window, so a later drawing can use
// them; only the refresh depends on it.
void SwitcherController::onTabs(uint32_t window, const QList<BrowserTab>& tabs)
{
    tabsByWindow_.insert(window, tabs);
    if (sessionShowsWindow(window))
        refreshPanel();
}

// Accepts an icon only while the window, its process and the target's token are all still known,
// so a late answer cannot attach to something else. A missing icon removes the stored one. Outside
// a search, the affected rows are patched in place instead of redrawing the panel.
void SwitcherController::onTargetIcon(uint32_t window, pid_t pid, const QString& token, const std::optional<QImage>& icon)
{
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [&](const WindowItem& row) { return row.id == window && row.pid == pid; });
    if (found == items_.end())
        return;
    const auto snapshot = navigationByWindow_.constFind(window);
    if (snapshot == navigationByWindow_.constEnd())
        return;
    const auto target = std::find_if(snapshot->targets.begin(), snapshot->targets.end(),
                                     [&](const BrowserNavigationTarget& candidate) { return candidate.token == token; });
    if (target == snapshot->targets.end())
        return;
    WindowItem targetRow = *found;
    targetRow.browserTarget = *target;
    const QString key = targetRow.switchID();
    if (icon) {
        targetIcons_.insert(key, TargetIcon{icons_.faviconIcon(*icon, pid), *icon});
    } else {
        targetIcons_.remove(key);
    }
    if (searchQuery_) {
        refreshPanel();
        return;
    }
    if (session_)
        patchTargetRows(*panel_, *session_, false, window, key);
    if (peekSession_)
        patchTargetRows(*peekPanel_, *peekSession_, true, window, key);
    refreshHistoryTile();
}

// A target's own icon comes first; a history page without one falls back on the icon kept for its
// process and address. The result points into those tables and must not be held across a change to
// them.
const SwitcherController::TargetIcon* SwitcherController::storedTargetIcon(const WindowItem& row) const
{
    if (const auto stored = targetIcons_.constFind(row.switchID()); stored != targetIcons_.constEnd())
        return &*stored;
    const std::optional<BrowserNavigationTarget>& target = row.browserTarget;
    if (!target || !target->url || !target->token.startsWith(historyPagePrefix))
        return nullptr;
    const auto pages = historyIcons_.constFind(row.pid);
    if (pages == historyIcons_.constEnd())
        return nullptr;
    const auto page = pages->constFind(*target->url);
    return page == pages->constEnd() ? nullptr : &*page;
}

// Redraws the rows that the new icon can affect. index is the position in rows, so the panel must
// be showing the same list in the same order.
void SwitcherController::patchTargetRows(SwitcherPanel& target, const Rows& rows, bool listRows, uint32_t window,
                                         const QString& key)
{
    for (int index = 0; index < int(rows.size()); ++index) {
        const WindowItem& row = rows[size_t(index)];
        if (row.id != window || row.representsApp)
            continue;
        const bool plainTab = row.browserTarget && row.browserTarget->kind == BrowserNavigationTarget::Kind::tab &&
                              row.peekMembers.empty();
        // A plain tab shows just its own icon, so other tabs are skipped. Windows, groups and rows
        // with members go on, because their tab previews may contain the changed target.
        if (plainTab && row.switchID() != key)
            continue;
        DisplayItem item = display({row}).front();
        if (listRows)
            item = listTile(row, item);
        if (row.browserTarget)
            target.updateIcon(item.icon, item.listFavicon, index);
        target.updateTabPreviews(item.tabPreviews, item.tabPreviewOverflow, index);
    }
}

void SwitcherController::onUpdate(uint32_t window, const std::optional<QImage>& icon)
{
    const WindowItem* row = firstItem(window);
    if (!row)
        return;
    // The icon is stored whether or not a session is open; the panel is refreshed only if the icon
    // changed and one of the tiles belongs to the window.
    const bool changed = icons_.setFavicon(icon, window, row->pid);
    if (changed && sessionShowsWindow(window))
        refreshPanel();
}
