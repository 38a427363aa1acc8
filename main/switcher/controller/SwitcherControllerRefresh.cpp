/*
 * Redraws the open session in one of two ways, depending on whether searchQuery_ is set. The plain
 * way presents all tiles, then redraws the open list or opens one. The search way first finds the
 * matches, disables tiles whose process has none, moves the selection to an enabled tile and
 * rebuilds the list from the matching rows. Both call checkPendingQuit before presenting, because
 * it sets the confirmation text on the grid.
 */
#include "switcher/controller/SwitcherController.h"

#include "switcher/CandidateDisplayLimit.h"
#include "switcher/SearchText.h"
#include "windows/L10n.h"

#include <QSet>

#include <numeric>

namespace {

const QString quitConfirmationKey = QStringLiteral("「%1$@」を終了しますか？");

} // namespace

void SwitcherController::refreshPanel()
{
    if (!session_)
        return;
    if (searchQuery_) {
        refreshSearching();
    } else {
        refreshPlain();
    }
}

void SwitcherController::checkPendingQuit()
{
    if (pendingQuit_) {
        // The confirmation holds only for the item it was asked about. The process is compared
        // too, so the same identity under a new process drops it.
        const std::optional<WindowItem> item = selectedItem();
        if (!item || item->switchID() != pendingQuit_->target || item->pid != pendingQuit_->pid)
            pendingQuit_.reset();
    }
    panel_->gridView->confirmationNotice =
        pendingQuit_ ? L10n::text(quitConfirmationKey, pendingQuit_->name) : QString();
}

// Reads session_ unchecked, so a session must exist. Eight tiles including History count as seven.
int SwitcherController::applicationTileCount() const
{
    // The History tile is not a candidate and does not count against the limit.
    return int(std::count_if(session_->begin(), session_->end(), [](const WindowItem& tile) { return !tile.isHistory; }));
}

void SwitcherController::refreshPlain()
{
    checkPendingQuit();
    SwitcherGridView& view = *panel_->gridView;
    panel_->footerVisible = false;
    view.overflowNotice = CandidateDisplayLimit::notice(candidateTotalCount_, applicationTileCount());
    view.navigationHint = QString();
    view.onBack = weakly([](SwitcherController& self) { self.goBack(); });
    panel_->present(display(*session_), selected_, std::nullopt, true);
    if (peekSession_) {
        // An open list is drawn again from its stored rows; they are not gathered anew.
        showPeek();
    } else {
        schedulePeek();
    }
}

void SwitcherController::refreshSearching()
{
    const QStringList terms = SearchText::terms(*searchQuery_);
    if (terms.isEmpty()) {
        auto sessionRows = std::make_shared<SearchIndex>();
        // Without terms every tile matches. The entries carry no identity or folded text, since
        // neither is read while terms is empty.
        for (const WindowItem& tile : *session_)
            sessionRows->made.push_back({tile, QString(), {}});
        // Addresses are taken in a second loop because a growing vector may move its elements.
        for (const SearchEntry& entry : sessionRows->made)
            sessionRows->entries.push_back(&entry);
        std::vector<size_t> all(session_->size());
        std::iota(all.begin(), all.end(), size_t(0));
        searchMatches_ = {std::move(sessionRows), std::move(all), {}};
    } else {
        QStringList foldedTerms;
        for (const QString& term : terms)
            foldedTerms.append(SearchText::folded(term));
        // This call builds searchIndex_ if needed and reads the previous matches, so it must come
        // before the assignment below replaces them.
        std::vector<size_t> positions = matchingPositions(searchIndex(), foldedTerms);
        searchMatches_ = {searchIndex_, std::move(positions), foldedTerms};
    }
    const std::vector<const SearchEntry*>& matched = searchMatches_.index->entries;
    QSet<pid_t> matchedPids;
    for (const size_t position : searchMatches_.positions)
        matchedPids.insert(matched[position]->row.pid);
    QList<int> enabled;
    for (int index = 0; index < int(session_->size()); ++index) {
        if (matchedPids.contains((*session_)[size_t(index)].pid))
            enabled.append(index);
    }
    // With tiles 2 and 5 enabled, a selection of 3 moves to 2, while 5 stays.
    if (!enabled.isEmpty() && !enabled.contains(selected_))
        selected_ = enabled.front();

    QList<DisplayItem> shown = display(*session_);
    for (int index = 0; index < shown.size(); ++index)
        shown[index].isDisabled = !matchedPids.contains((*session_)[size_t(index)].pid);
    SwitcherGridView& view = *panel_->gridView;
    view.overflowNotice = CandidateDisplayLimit::notice(candidateTotalCount_, applicationTileCount());
    checkPendingQuit();
    panel_->footerVisible = false;
    // With no match the panel gets -1, but selected_ keeps its value for the next refresh.
    panel_->present(shown, enabled.isEmpty() ? -1 : selected_, std::nullopt, true);

    // Noted before the list is rebuilt or closed, since both overwrite the selected row.
    std::optional<QString> rememberedRow;
    if (peekSession_ && peekSelected_ >= 0 && peekSelected_ < int(peekSession_->size()))
        rememberedRow = (*peekSession_)[size_t(peekSelected_)].switchID();
    if (enabled.isEmpty()) {
        collapsePeek();
        return;
    }
    const WindowItem tile = (*session_)[size_t(selected_)];
    Rows rows = peekChildren(tile);
    if (!terms.isEmpty()) {
        QSet<QString> tileMatches;
        for (const size_t position : searchMatches_.positions) {
            if (matched[position]->row.pid == tile.pid)
                tileMatches.insert(matched[position]->id);
        }
        // Here each row must match by itself; a match elsewhere in the process only keeps the tile
        // enabled.
        std::erase_if(rows, [&](const WindowItem& row) { return !tileMatches.contains(row.switchID()); });
    }
    if (rows.empty()) {
        collapsePeek();
        return;
    }
    peekPlace_ = tile;
    // The selected row survives further typing while it still matches; after that the most
    // recently used remaining row takes over.
    const bool keepsRow = rememberedRow && std::any_of(rows.begin(), rows.end(), [&](const WindowItem& row) {
        return row.switchID() == *rememberedRow;
    });
    setPeekChildren(rows, keepsRow ? rememberedRow : bestRow(rows));
}
