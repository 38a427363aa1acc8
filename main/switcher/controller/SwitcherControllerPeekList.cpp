/*
 * Fills and drives the second panel, which lists what lies under the selected tile. peekChildren
 * gathers the rows: an application's open places followed by recorded pages that are not open, or
 * the history places for the History tile. setPeekChildren cuts that list, picks the selected row,
 * stores it in peekSession_ and draws it. A set peekSession_ means the list is open, and
 * collapsePeek clears it together with the place, total and parent key that belong to it.
 */
#include "switcher/controller/SwitcherController.h"

#include "browser/PlacesTree.h"
#include "switcher/CandidateBlocks.h"
#include "switcher/CandidateDisplayLimit.h"
#include "windows/L10n.h"

#include <QRegularExpression>

namespace {

const QString historyNameKey = QStringLiteral("履歴");
// The most pages of a browser's history that its peek list offers.
constexpr int historyPageLimit = 10;

// A counter in parentheses, such as an unread count, that titles carry and lose.
QString withoutCounters(const QString& title)
{
    // "Inbox (1,204) - Mail" becomes "Inbox - Mail": the space before the counter goes too, while
    // letters in parentheses stay. The pattern is compiled once, at the first call.
    static const QRegularExpression counter(QStringLiteral("\\s*\\([0-9][0-9,]*\\)"));
    return QString(title).remove(counter);
}

} // namespace

SwitcherController::Rows SwitcherController::peekChildren(const WindowItem& tile) const
{
    // Answered first because the History tile carries no process of its own to look rows up by.
    if (tile.isHistory)
        return historyPlaces();
    if (!tile.representsApp)
        return {};
    const PlacesTree::IncludeTabs includeTabs = &SwitcherController::supportsTabs;
    Rows rows = treeRecencyOrder()
                    ? recency_.flatSorted(PlacesTree::flatRows(tile.pid, items_, navigationByWindow_, includeTabs))
                    : PlacesTree::rows(tile.pid, items_, navigationByWindow_, includeTabs);
    // Recorded pages are appended after the sorting, so they stay below the open places in either
    // order.
    const Rows history = historyRows(tile.pid);
    rows.insert(rows.end(), history.begin(), history.end());
    std::erase_if(rows, [&](const WindowItem& row) { return isRemoved(row); });
    return rows;
}

SwitcherController::Rows SwitcherController::historyRows(pid_t appPid) const
{
    const auto recorded = historyByPid_.constFind(appPid);
    if (recorded == historyByPid_.constEnd() || recorded->isEmpty())
        return {};
    // A recorded page has no window, so its row is a copy of the application's first real window
    // row, with that row's process and element. Without such a window no pages are offered.
    const auto base = std::find_if(items_.begin(), items_.end(), [&](const WindowItem& row) {
        return row.pid == appPid && !row.isFake && !row.representsApp;
    });
    if (base == items_.end())
        return {};

    QSet<QString> openTitles;
    QSet<QString> openAddresses;
    // Open titles and addresses are gathered over all windows of the process, so a page open in
    // any of them is not offered again.
    for (const WindowItem& row : items_) {
        if (row.pid != appPid)
            continue;
        const auto snapshot = navigationByWindow_.constFind(row.id);
        if (snapshot == navigationByWindow_.constEnd())
            continue;
        for (const BrowserNavigationTarget& target : snapshot->targets) {
            openTitles.insert(withoutCounters(target.title));
            if (target.url)
                openAddresses.insert(*target.url);
        }
    }
    QList<BrowserInfoProvider::HistoryEntry> pages;
    QSet<QString> takenTitles;
    for (const BrowserInfoProvider::HistoryEntry& page : *recorded) {
        const QString reduced = withoutCounters(page.title);
        // The first page of a reduced title wins: after "News (3)", a later "News (5)" also
        // reduces to "News" and is skipped. A page counts as open if its title or its address is.
        if (openTitles.contains(reduced) || openAddresses.contains(page.url) || takenTitles.contains(reduced))
            continue;
        takenTitles.insert(reduced);
        pages.append(page);
        // Counts the kept pages only; skipped ones do not use up the ten.
        if (pages.size() == historyPageLimit)
            break;
    }
    // Ends here so that no heading stands without pages and pages.front() below has an element.
    if (pages.isEmpty())
        return {};

    const QString historyName = L10n::text(historyNameKey);
    const bool tree = !treeRecencyOrder();
    auto row = [&](BrowserNavigationTarget target, int indent) {
        target.element = base->element;
        WindowItem copy = *base;
        copy.browserTarget = std::move(target);
        copy.treeIndent = indent;
        return copy;
    };
    Rows rows;
    if (tree) {
        BrowserNavigationTarget group;
        group.token = historyGroupToken;
        group.kind = BrowserNavigationTarget::Kind::group;
        group.title = historyName;
        group.groupName = historyName;
        // Opening the heading itself leads to the first page listed under it.
        group.open = BrowserNavigationTarget::SyntheticOpen{pages.front().url};
        rows.push_back(row(group, 0));
    }
    for (const BrowserInfoProvider::HistoryEntry& page : pages) {
        BrowserNavigationTarget target;
        target.token = historyPagePrefix + page.url;
        target.kind = BrowserNavigationTarget::Kind::tab;
        target.title = page.title;
        target.groupToken = historyGroupToken;
        target.groupName = historyName;
        target.url = page.url;
        target.open = BrowserNavigationTarget::SyntheticOpen{page.url};
        // Pages sit one step under the heading. In recency order there is no heading, so they
        // start at the margin.
        rows.push_back(row(target, tree ? 1 : 0));
    }
    return rows;
}

void SwitcherController::schedulePeek()
{
    // A search opens the list from its own refresh, and an open list is left as it is. The range
    // check covers a selection of -1 or one past the last tile.
    if (searchQuery_ || !session_ || selected_ < 0 || selected_ >= int(session_->size()) || peekSession_)
        return;
    // Opening does nothing for a tile without rows.
    openPeek((*session_)[size_t(selected_)]);
}

void SwitcherController::openPeek(const WindowItem& tile)
{
    const Rows rows = peekChildren(tile);
    if (rows.empty())
        return;
    // State changes only once rows are known to exist. The place must be set before
    // setPeekChildren, because drawing takes the heading from it.
    peekParentKey_ = CandidateBlocks::blockKey(tile);
    peekPlace_ = tile;
    setPeekChildren(rows, entryRow(tile, rows));
}

std::optional<QString> SwitcherController::entryRow(const std::optional<WindowItem>& tile, const Rows& rows) const
{
    if (rows.empty())
        return std::nullopt;
    // The history is entered at its top; an application's list is entered at its most recently
    // used row, wherever that stands.
    if (tile && tile->isHistory)
        return rows.front().switchID();
    return bestRow(rows);
}

std::optional<QString> SwitcherController::bestRow(const Rows& rows) const
{
    if (rows.empty())
        return std::nullopt;
    // Sorting works on the side: it only finds the row, and the caller's order stays.
    return recency_.sorted(rows, navigationByWindow_).front().switchID();
}

void SwitcherController::setPeekChildren(const Rows& rows, const std::optional<QString>& selecting)
{
    // The full count is kept before the cut, so the overflow notice can compare it with the rows
    // shown.
    peekTotalCount_ = int(rows.size());
    Rows shown(rows.begin(), rows.begin() + std::min<ptrdiff_t>(ptrdiff_t(rows.size()), CandidateDisplayLimit::maximum));
    // Row 0 stays selected when no row is wanted or the wanted one fell behind the cut.
    peekSelected_ = 0;
    if (selecting) {
        for (int index = 0; index < int(shown.size()); ++index) {
            if (shown[size_t(index)].switchID() == *selecting) {
                peekSelected_ = index;
                break;
            }
        }
    }
    peekSession_ = std::move(shown);
    showPeek();
    refreshHistoryTile();
}

void SwitcherController::showPeek()
{
    if (!peekSession_ || peekSession_->empty())
        return;
    SwitcherGridView& view = *peekPanel_->gridView;
    peekPanel_->footerVisible = false;
    view.overflowNotice = CandidateDisplayLimit::notice(peekTotalCount_, int(peekSession_->size()));
    view.listHeading = peekPlace_ ? peekPlace_->appName : QString();
    const bool historyList = peekPlace_ && peekPlace_->isHistory;
    QList<DisplayItem> shown = display(*peekSession_);
    for (int index = 0; index < shown.size(); ++index) {
        // One index serves both lists, so display has to return one item per row, in the same
        // order.
        const WindowItem& row = (*peekSession_)[size_t(index)];
        shown[index].canDrill = false;
        shown[index] = listTile(row, shown[index]);
        if (historyList)
            shown[index].listTrailing = row.appName;
    }
    peekPanel_->prefersWideList = true;
    peekPanel_->listSectionGaps = !treeRecencyOrder();
    // The main panel's frame is passed along, so that panel has to be presented before this one,
    // as both refresh paths do.
    peekPanel_->present(shown, peekSelected_, panel_->frame(), false);
}

void SwitcherController::collapsePeek()
{
    // May run with no list open, as when a search without matches is refreshed; the hover is reset
    // only when a list really goes.
    if (peekSession_)
        panel_->gridView->resetHover();
    peekPlace_.reset();
    peekSession_.reset();
    peekTotalCount_ = 0;
    peekParentKey_.reset();
    peekPanel_->dismiss();
}

void SwitcherController::selectPeek(int index)
{
    if (!peekSession_ || index < 0 || index >= int(peekSession_->size()) || index == peekSelected_)
        return;
    // Moving the selection withdraws a pending quit. This is noted before the reset because its
    // notice goes away only with a full refresh; otherwise updating the History tile is enough.
    const bool quitWasPending = pendingQuit_.has_value();
    pendingQuit_.reset();
    peekSelected_ = index;
    peekPanel_->setSelected(index);
    if (quitWasPending) {
        refreshPanel();
    } else {
        refreshHistoryTile();
    }
}

void SwitcherController::goBack()
{
    stopRepeat();
    if (!peekSession_)
        return;
    // Worked out from the shown rows, not the full list, so the entry row is one the loop below
    // can find. If it is already selected, selectPeek does nothing.
    const std::optional<QString> entry = entryRow(peekPlace_, *peekSession_);
    if (!entry)
        return;
    for (int index = 0; index < int(peekSession_->size()); ++index) {
        if ((*peekSession_)[size_t(index)].switchID() == *entry) {
            selectPeek(index);
            return;
        }
    }
}

void SwitcherController::refreshHistoryTile()
{
    if (!session_)
        return;
    for (int index = 0; index < int(session_->size()); ++index) {
        if ((*session_)[size_t(index)].isHistory) {
            // Icon and label are changed in place on the first History tile, without presenting
            // all tiles again.
            const HistoryFace face = historyFace();
            panel_->updateIcon(face.icon, std::nullopt, index);
            panel_->updateLabel(face.label, index);
            return;
        }
    }
}

void SwitcherController::openSelected() { commit(); }
