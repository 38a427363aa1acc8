#include "switcher/controller/SwitcherController.h"

#include "presentation/SwitcherSearchField.h"

#include "browser/BrowserCandidates.h"
#include "browser/PlacesTree.h"
#include "browser/SlackSidebar.h"
#include "switcher/HotkeyTap.h"
#include "switcher/SearchText.h"

#include <QKeyEvent>
#include <QSet>

#include <memory>

namespace {

// The key press that started the search, as the search field takes key presses.
std::unique_ptr<QKeyEvent> typedKey(const std::optional<platform::KeyEvent>& event)
{
    if (!event || event->type != platform::EventType::keyDown)
        return nullptr;
    const bool shift = event->flags & platform::ModifierFlag::shift;
    const QString text = shift ? event->charactersIgnoringModifiers.toUpper() : event->charactersIgnoringModifiers;
    Qt::KeyboardModifiers modifiers;
    if (shift)
        modifiers |= Qt::ShiftModifier;
    if (event->flags & platform::ModifierFlag::option)
        modifiers |= Qt::AltModifier;
    const int key = text.size() == 1 ? text.toUpper().at(0).unicode() : int(Qt::Key_unknown);
    return std::make_unique<QKeyEvent>(QEvent::KeyPress, key, modifiers, text, event->autorepeat);
}

const QChar fieldSeparator = u'\n';

bool isSlack(const WindowItem& row) { return row.bundleID && SlackSidebar::bundles().contains(*row.bundleID); }

void append(SwitcherController::Rows& rows, const SwitcherController::Rows& more)
{
    rows.insert(rows.end(), more.begin(), more.end());
}

} // namespace

void SwitcherController::beginSearch(const std::optional<platform::KeyEvent>& event)
{
    if (!session_) {
        HotkeyTap::shared().setSearching(false);
        return;
    }
    stopRepeat();
    stopArrowRepeat();
    searchQuery_ = QString();
    panel_->gridView->searchField->setHidden(false);
    refreshPanel();
    if (!panel_->focusSearch(typedKey(event).get()))
        leaveSearch();
}

void SwitcherController::leaveSearch()
{
    searchQuery_.reset();
    searchMatches_ = {};
    collapsePeek();
    panel_->clearSearchField();
    HotkeyTap::shared().setSearching(false);
    refreshPanel();
}

bool SwitcherController::handleSearchCommand(const QString& selector)
{
    const bool emptyQuery = !searchQuery_ || searchQuery_->isEmpty();
    if (selector == QLatin1String("cancelOperation:")) {
        if (!opensWithSearch()) {
            leaveSearch();
        } else if (emptyQuery) {
            cancel();
        } else {
            panel_->gridView->searchField->setText(QString());
            searchQuery_ = QString();
            refreshPanel();
        }
        return true;
    }
    if (selector == QLatin1String("moveLeft:") || selector == QLatin1String("moveRight:")) {
        if (!emptyQuery)
            return false;
        moveHorizontal(selector == QLatin1String("moveLeft:") ? -1 : 1);
        return true;
    }
    if (selector == QLatin1String("deleteBackward:")) {
        if (!emptyQuery)
            return false;
        goBack();
        return true;
    }
    if (selector == QLatin1String("insertNewline:")) {
        if (canSelectSearchApp(selected_))
            commit();
        return true;
    }
    if (selector == QLatin1String("moveUp:") || selector == QLatin1String("moveDown:")) {
        stepRow(selector == QLatin1String("moveUp:") ? -1 : 1, false);
        return true;
    }
    if (selector == QLatin1String("insertTab:") || selector == QLatin1String("insertBacktab:")) {
        step(selector == QLatin1String("insertTab:") ? 1 : -1);
        return true;
    }
    return false;
}

SwitcherController::Rows SwitcherController::searchableCandidates(const Rows& sessionRows) const
{
    const Rows applications = applicationCandidates();
    Rows windows;
    for (const WindowItem& window : items_) {
        if (!isSlack(window))
            windows.push_back(window);
    }
    Rows rows = sessionRows;
    append(rows, applications);
    append(rows, windows);
    for (WindowItem& group : BrowserCandidates::make(windows, ChromeSwitchUnit::groups, navigationByWindow_)) {
        if (group.browserTarget && group.browserTarget->kind == BrowserNavigationTarget::Kind::group)
            rows.push_back(std::move(group));
    }
    for (WindowItem& tab : BrowserCandidates::make(windows, ChromeSwitchUnit::tabs, navigationByWindow_)) {
        if (tab.browserTarget)
            rows.push_back(std::move(tab));
    }
    for (const WindowItem& application : applications) {
        for (WindowItem& page : historyRows(application.pid)) {
            if (page.browserTarget && page.browserTarget->kind == BrowserNavigationTarget::Kind::tab)
                rows.push_back(std::move(page));
        }
    }
    for (const WindowItem& application : applications) {
        if (isSlack(application))
            append(rows, PlacesTree::rows(application.pid, items_, navigationByWindow_, &SwitcherController::supportsTabs));
    }

    Rows kept;
    QSet<QString> seen;
    for (WindowItem& row : rows) {
        if (row.isFake || row.isHistory || !row.peekMembers.empty() || isRemoved(row))
            continue;
        const QString id = row.switchID();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        kept.push_back(std::move(row));
    }
    return kept;
}

std::array<QString, 6> SwitcherController::searchFields(const WindowItem& row) const
{
    const bool windowRow = !row.browserTarget && !row.representsApp;
    const BrowserNavigationTarget* target = row.browserTarget ? &*row.browserTarget : nullptr;
    return {
        displayName(row),
        row.appName,
        windowRow ? shownTitle(row) : QString(),
        target ? target->title : QString(),
        target ? target->groupName.value_or(QString()) : QString(),
        target ? target->url.value_or(QString()) : QString(),
    };
}

QString SwitcherController::foldedFields(const WindowItem& row) const
{
    // A term never holds a line break (terms are split at white space, and folding
    // makes none), so a term found in the joined text lies inside one field.
    QString folded;
    for (const QString& field : searchFields(row))
        folded += SearchText::folded(field) + fieldSeparator;
    return folded;
}

bool SwitcherController::matchesFolded(const QString& folded, const QStringList& foldedTerms)
{
    return std::all_of(foldedTerms.begin(), foldedTerms.end(), [&](const QString& term) { return folded.contains(term); });
}

bool SwitcherController::matchesSearch(const WindowItem& row, const QStringList& terms) const
{
    if (terms.isEmpty())
        return true;
    QStringList foldedTerms;
    for (const QString& term : terms)
        foldedTerms.append(SearchText::folded(term));
    return matchesFolded(foldedFields(row), foldedTerms);
}

const SwitcherController::SearchIndex& SwitcherController::searchIndex()
{
    if (!searchIndex_) {
        Rows rows = searchableCandidates(session_.value_or(Rows()));
        SearchIndex index;
        index.ids.reserve(rows.size());
        index.folded.reserve(rows.size());
        for (const WindowItem& row : rows) {
            index.ids.push_back(row.switchID());
            index.folded.push_back(foldedFields(row));
        }
        index.rows = std::make_shared<const Rows>(std::move(rows));
        searchIndex_ = std::move(index);
    }
    return *searchIndex_;
}

std::vector<size_t> SwitcherController::matchingPositions(const SearchIndex& index, const QStringList& foldedTerms) const
{
    // Every previous term inside one of the new terms: whatever matches now matched before.
    const bool narrows = searchMatches_.rows == index.rows && !searchMatches_.foldedTerms.isEmpty() &&
                         std::all_of(searchMatches_.foldedTerms.begin(), searchMatches_.foldedTerms.end(),
                                     [&](const QString& previous) {
                                         return std::any_of(foldedTerms.begin(), foldedTerms.end(),
                                                            [&](const QString& term) { return term.contains(previous); });
                                     });
    std::vector<size_t> positions;
    const auto consider = [&](size_t position) {
        if (matchesFolded(index.folded[position], foldedTerms))
            positions.push_back(position);
    };
    if (narrows) {
        for (const size_t position : searchMatches_.positions)
            consider(position);
    } else {
        for (size_t position = 0; position < index.folded.size(); ++position)
            consider(position);
    }
    return positions;
}

SwitcherController::Rows SwitcherController::searchMatches() const
{
    Rows rows;
    for (const size_t position : searchMatches_.positions)
        rows.push_back((*searchMatches_.rows)[position]);
    return rows;
}

bool SwitcherController::canSelectSearchApp(int index) const
{
    if (!session_ || index < 0 || index >= int(session_->size()) || searchMatches_.positions.empty())
        return false;
    const pid_t pid = (*session_)[size_t(index)].pid;
    return std::any_of(searchMatches_.positions.begin(), searchMatches_.positions.end(),
                       [&](size_t position) { return (*searchMatches_.rows)[position].pid == pid; });
}

void SwitcherController::switchToSearchApp(int index)
{
    if (!canSelectSearchApp(index))
        return;
    const pid_t pid = (*session_)[size_t(index)].pid;
    end();
    activateApplication(pid);
}
