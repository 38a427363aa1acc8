/*
 * Runs the search inside a session: caught keys are passed to the search field as Qt key presses,
 * the field's commands come back to handleSearchCommand, and terms are matched against an index of
 * rows. A set searchQuery_, even an empty one, means that a search is on; beginSearch sets it and
 * leaveSearch clears it. searchRows builds the index from entries cached per window and from
 * entries made for tiles, recorded pages and Slack places, and the index holds pointers to both.
 * Matching tests character bits before text, and a narrowed query looks only at the previous
 * matches.
 */
#include "switcher/controller/SwitcherController.h"

#include "presentation/SwitcherSearchField.h"

#include "browser/BrowserCandidates.h"
#include "browser/PlacesTree.h"
#include "browser/SlackSidebar.h"
#include "switcher/HotkeyTap.h"
#include "switcher/SearchText.h"

#include <QKeyEvent>
#include <QSet>

#include <array>
#include <functional>
#include <memory>
#include <span>

namespace {

// Keys that type no text, as the search field knows them.
const std::array<std::pair<int64_t, Qt::Key>, 9> namedKeys{{
    {HotkeyTapKey::escape, Qt::Key_Escape},
    {HotkeyTapKey::returnKey, Qt::Key_Return},
    {HotkeyTapKey::enter, Qt::Key_Enter},
    {HotkeyTapKey::tab, Qt::Key_Tab},
    {HotkeyTapKey::deleteKey, Qt::Key_Backspace},
    {HotkeyTapKey::left, Qt::Key_Left},
    {HotkeyTapKey::right, Qt::Key_Right},
    {HotkeyTapKey::up, Qt::Key_Up},
    {HotkeyTapKey::down, Qt::Key_Down},
}};

const std::array<std::pair<uint64_t, Qt::KeyboardModifier>, 4> modifierKeys{{
    {platform::ModifierFlag::shift, Qt::ShiftModifier},
    {platform::ModifierFlag::control, Qt::ControlModifier},
    {platform::ModifierFlag::option, Qt::AltModifier},
    {platform::ModifierFlag::command, Qt::MetaModifier},
}};

// Qt has a separate key for Tab with Shift, so the pair is translated here; the other named keys
// ignore Shift.
std::optional<Qt::Key> namedKey(int64_t code, bool shift)
{
    for (const auto& [known, key] : namedKeys)
        if (known == code)
            return key == Qt::Key_Tab && shift ? Qt::Key_Backtab : key;
    return std::nullopt;
}

// A key press the taps caught, as the search field takes key presses.
std::unique_ptr<QKeyEvent> typedKey(const std::optional<platform::KeyEvent>& event)
{
    // No event, or one that is not a key-down, gives null, and the callers pass that on as it is.
    if (!event || event->type != platform::EventType::keyDown)
        return nullptr;
    Qt::KeyboardModifiers modifiers;
    for (const auto& [flag, modifier] : modifierKeys)
        if (event->flags & flag)
            modifiers |= modifier;
    const bool shift = event->flags & platform::ModifierFlag::shift;
    if (const auto key = namedKey(event->key, shift))
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, *key, modifiers, QString(), event->autorepeat);
    const QString text = shift ? event->charactersIgnoringModifiers.toUpper() : event->charactersIgnoringModifiers;
    // Qt numbers letter keys by their capitals, so "a" and "A" both give 65. Text of no or several
    // characters has no such number, but is still carried in the event.
    const int key = text.size() == 1 ? text.toUpper().at(0).unicode() : int(Qt::Key_unknown);
    return std::make_unique<QKeyEvent>(QEvent::KeyPress, key, modifiers, text, event->autorepeat);
}

const QChar fieldSeparator = u'\n';
// The search index is made this long after what it depends on changed in a session: after the
// panel's first drawing, which it would otherwise hold up, and before a person's first key.
constexpr platform::Seconds searchIndexDelay = 0.03;

bool isSlack(const WindowItem& row) { return row.bundleID && SlackSidebar::bundles().contains(*row.bundleID); }

} // namespace

void SwitcherController::beginSearch(const std::optional<platform::KeyEvent>& event)
{
    // The tap keeps a searching state of its own, which has to be switched off when there is
    // nothing to search.
    if (!session_) {
        HotkeyTap::shared().setSearching(false);
        return;
    }
    stopRepeat();
    stopArrowRepeat();
    // Empty rather than unset: refreshPanel below takes the search path only if this is set first.
    searchQuery_ = QString();
    panel_->gridView->searchField->setHidden(false);
    refreshPanel();
    // Another window that takes the keys from the search leaves a session nothing can
    // drive any more: it ends, as a lost key-up ends a repeat.
    if (!panel_->focusSearch(typedKey(event).get(), weakly([](SwitcherController& self) { self.cancel(); }))) {
        // The field did not get the focus, so everything set up above is undone.
        leaveSearch();
        return;
    }
    HotkeyTap::shared().searchFieldTookKeys();
}

void SwitcherController::typeInSearch(const platform::KeyEvent& event)
{
    if (searchQuery_)
        panel_->typeIntoSearch(typedKey(event).get());
}

void SwitcherController::leaveSearch()
{
    // The order matters. The query goes first so that the refresh at the end takes the plain path,
    // and the list is closed before it so that the full list is opened instead of the filtered
    // rows being redrawn.
    searchQuery_.reset();
    searchMatches_ = {};
    collapsePeek();
    panel_->clearSearchField();
    HotkeyTap::shared().setSearching(false);
    refreshPanel();
}

// Returns true when the command is used up here, and false to let the field edit its text with it.
bool SwitcherController::handleSearchCommand(const QString& selector)
{
    const bool emptyQuery = !searchQuery_ || searchQuery_->isEmpty();
    if (selector == QLatin1String("cancelOperation:")) {
        // If sessions open with the search, the first cancel empties the text and a cancel on
        // empty text ends the session. Otherwise cancel leaves the search at once, whatever was
        // typed.
        if (!opensWithSearch()) {
            leaveSearch();
        } else if (emptyQuery) {
            cancel();
        } else {
            panel_->gridView->searchField->setText(QString());
            // Set along with the field's text, so the refresh sees the empty query without waiting
            // for the field to report a change.
            searchQuery_ = QString();
            refreshPanel();
        }
        return true;
    }
    if (selector == QLatin1String("moveLeft:") || selector == QLatin1String("moveRight:")) {
        // With text in the field the arrows move its cursor; only an empty field hands them to the
        // tiles.
        if (!emptyQuery)
            return false;
        moveHorizontal(selector == QLatin1String("moveLeft:") ? -1 : 1);
        return true;
    }
    if (selector == QLatin1String("deleteBackward:")) {
        // In the same way, backspace deletes text while there is any and goes back only after
        // that.
        if (!emptyQuery)
            return false;
        goBack();
        return true;
    }
    if (selector == QLatin1String("insertNewline:")) {
        // The command is used up even if the selected tile has no match, so Return then does
        // nothing.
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
    Rows rows;
    // The loop keeps the whole temporary index alive, including the entries its pointers lead to.
    // The rows are copied out because the index ends with the loop.
    for (const SearchEntry* entry : searchRows(sessionRows).entries)
        rows.push_back(entry->row);
    return rows;
}

SwitcherController::SearchIndex SwitcherController::searchRows(const Rows& sessionRows) const
{
    SearchIndex index;
    for (const WindowItem& window : items_) {
        // Slack windows give no rows here; their places are added from the tree further down.
        if (!isSlack(window))
            index.windows.push_back(windowSearchRows(window));
    }
    // Rows made here are folded once they are taken; a tile made from a window comes folded.
    std::vector<SearchEntry>& made = index.made;
    // Runs parallel to made, one flag per entry, so the two pushes below belong together.
    std::vector<bool> folded;
    const auto add = [&](const WindowItem& row) {
        const WindowSearchRows* window = tileWindowRows(row);
        made.push_back(window ? window->application : SearchEntry{row, row.switchID(), {}});
        folded.push_back(window != nullptr);
    };
    // Tiles take their entries from windowSearchRows_, which the loop above fills, so the windows
    // have to come first.
    const Rows applications = applicationCandidates();
    for (const WindowItem& row : sessionRows)
        add(row);
    for (const WindowItem& row : applications)
        add(row);
    // Splits made in two: entries before this position are taken ahead of the windows' rows, later
    // ones after them.
    const size_t leading = made.size();
    for (const WindowItem& application : applications) {
        for (const WindowItem& page : historyRows(application.pid)) {
            if (page.browserTarget && page.browserTarget->kind == BrowserNavigationTarget::Kind::tab)
                add(page);
        }
    }
    for (const WindowItem& application : applications) {
        if (!isSlack(application))
            continue;
        for (const WindowItem& place :
             PlacesTree::rows(application.pid, items_, navigationByWindow_, &SwitcherController::supportsTabs))
            add(place);
    }

    // In search order; a row is taken once, at its first occurrence. A window whose process
    // and number no other row names gives its distinct rows as they are; the others are
    // looked up one by one.
    using WindowKey = QPair<pid_t, uint32_t>;
    QSet<WindowKey> shared;
    for (size_t position = 0; position < leading; ++position) {
        const WindowItem& row = made[position].row;
        // A plain row of a window may already be taken by the time the window's rows come, so that
        // window must be checked row by row.
        if (!row.representsApp && !row.isHistory)
            shared.insert({row.pid, row.id});
    }
    QSet<WindowKey> listed;
    for (const auto& window : index.windows) {
        const WindowKey key{window->listing.pid, window->listing.id};
        // The same window listed twice is checked row by row both times: for A, B, A only B can
        // still be given whole.
        if (listed.contains(key))
            shared.insert(key);
        listed.insert(key);
    }
    std::vector<bool> whole;
    whole.reserve(index.windows.size());
    for (const auto& window : index.windows) {
        const WindowItem& listing = window->listing;
        // Giving a window whole skips isRemoved and the look-up in seen, so all that could drop or
        // repeat one of its rows is ruled out here. A single dropped row anywhere turns the short
        // way off for every window.
        whole.push_back(window->ownRowsOnly && dropped_.isEmpty() && !suppressedWindows_.contains(listing.id) &&
                        !suppressedPIDs_.contains(listing.pid) && !shared.contains({listing.pid, listing.id}));
    }

    QSet<QString> seen;
    const auto take = [&](const SearchEntry& entry) {
        const WindowItem& row = entry.row;
        // An identity enters seen only when its row is taken, so a row turned away here does not
        // block a later one with the same identity.
        if (row.isFake || row.isHistory || !row.peekMembers.empty() || isRemoved(row, entry.id) || seen.contains(entry.id))
            return false;
        seen.insert(entry.id);
        // Stores an address, so made must not grow once the first row is taken. Moving the index
        // leaves the entries in place, whereas a copy would still point into the original.
        index.entries.push_back(&entry);
        return true;
    };
    const auto takeMade = [&](size_t begin, size_t end, const std::function<bool(const SearchEntry&)>& taken) {
        for (size_t position = begin; position < end; ++position) {
            // Folding comes last, so repeated and removed rows cost none. The entry is already in
            // the index by address and sees the text written here.
            if (!taken(made[position]) && take(made[position]) && !folded[position])
                made[position].folded = foldedFields(made[position].row);
        }
    };
    takeMade(0, leading, [](const SearchEntry&) { return false; });
    // Each pass goes over all windows before the next kind starts: two windows with one tab each
    // give window, window, tab, tab.
    const auto pass = [&](size_t kind, const auto& rowsOf) {
        for (size_t position = 0; position < index.windows.size(); ++position) {
            const WindowSearchRows& window = *index.windows[position];
            if (whole[position]) {
                // These identities are not put into seen, which is why the later rows need a check
                // of their own below.
                index.entries.insert(index.entries.end(), window.distinct[kind].begin(), window.distinct[kind].end());
                continue;
            }
            for (const SearchEntry& entry : rowsOf(window))
                take(entry);
        }
    };
    pass(0, [](const WindowSearchRows& window) { return std::span(&window.window, 1); });
    pass(1, [](const WindowSearchRows& window) { return std::span(window.groups); });
    pass(2, [](const WindowSearchRows& window) { return std::span(window.tabs); });
    // Rows after the windows' rows may repeat one that a window gave whole.
    QHash<WindowKey, const WindowSearchRows*> wholeWindows;
    if (leading < made.size()) {
        for (size_t position = 0; position < index.windows.size(); ++position) {
            if (whole[position])
                wholeWindows.insert({index.windows[position]->listing.pid, index.windows[position]->listing.id},
                                    index.windows[position].get());
        }
    }
    takeMade(leading, made.size(), [&](const SearchEntry& entry) {
        // Gives null when the row's window was not given whole; seen then decides alone.
        const WindowSearchRows* window = wholeWindows.value({entry.row.pid, entry.row.id});
        return window && window->distinctIDs.contains(entry.id);
    });
    return index;
}

std::shared_ptr<const SwitcherController::WindowSearchRows> SwitcherController::windowSearchRows(const WindowItem& window) const
{
    if (const auto known = windowSearchRows_.value(window.id); known && sameListing(known->listing, window))
        return known;
    auto rows = std::make_shared<WindowSearchRows>();
    const auto entry = [this](const WindowItem& row) { return SearchEntry{row, row.switchID(), foldedFields(row)}; };
    rows->listing = window;
    rows->window = entry(window);
    // The same window as an application tile. Its entry is folded separately because searchFields
    // leaves out the window title for such a row.
    WindowItem tile = window;
    tile.representsApp = true;
    rows->application = entry(tile);
    for (const WindowItem& group : BrowserCandidates::make({window}, ChromeSwitchUnit::groups, navigationByWindow_)) {
        // Rows that carry no group are skipped here; the window and its tabs have entries of their
        // own.
        if (group.browserTarget && group.browserTarget->kind == BrowserNavigationTarget::Kind::group)
            rows->groups.push_back(entry(group));
    }
    for (const WindowItem& tab : BrowserCandidates::make({window}, ChromeSwitchUnit::tabs, navigationByWindow_)) {
        if (tab.browserTarget)
            rows->tabs.push_back(entry(tab));
    }
    const auto distinct = [&](size_t kind, const SearchEntry& entry) {
        const WindowItem& row = entry.row;
        // One row with another process or number makes this false for good. It is tested before
        // the return below, so rows left out of the distinct lists count as well.
        rows->ownRowsOnly = rows->ownRowsOnly && row.pid == window.pid && row.id == window.id;
        if (row.isFake || row.isHistory || !row.peekMembers.empty() || rows->distinctIDs.contains(entry.id))
            return;
        rows->distinctIDs.insert(entry.id);
        // Keeps an address inside rows, so groups and tabs must be complete before the first call.
        // An identity already listed under an earlier kind is not repeated.
        rows->distinct[kind].push_back(&entry);
    };
    distinct(0, rows->window);
    for (const SearchEntry& group : rows->groups)
        distinct(1, group);
    for (const SearchEntry& tab : rows->tabs)
        distinct(2, tab);
    windowSearchRows_.insert(window.id, rows);
    return rows;
}

const SwitcherController::WindowSearchRows* SwitcherController::tileWindowRows(const WindowItem& tile) const
{
    if (!tile.representsApp)
        return nullptr;
    const auto known = windowSearchRows_.constFind(tile.id);
    // Compared with the tile form of the window rather than its listing, since the tile is flagged
    // as an application too.
    if (known == windowSearchRows_.constEnd() || !sameListing((*known)->application.row, tile))
        return nullptr;
    return known->get();
}

std::array<QString, 6> SwitcherController::searchFields(const WindowItem& row) const
{
    // Only plain window rows are found by window title. A browser row is found by its target's
    // title, group and address instead, and fields a row lacks stay empty.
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

SwitcherController::FoldedFields SwitcherController::foldedFields(const WindowItem& row) const
{
    // A term never holds a line break (terms are split at white space, and folding
    // makes none), so a term found in the joined text lies inside one field.
    QString folded;
    // The separator also keeps neighbours apart: "mail" and "box" do not match "lbo".
    for (const QString& field : searchFields(row))
        folded += SearchText::folded(field) + fieldSeparator;
    return {folded, characterBits(folded)};
}

quint64 SwitcherController::characterBits(const QString& text)
{
    quint64 bits = 0;
    // Characters 64 apart share a bit: "a" is 97 and "!" is 33, and both set bit 33. A set bit
    // therefore proves nothing, but a missing one proves that the character is absent.
    for (const QChar c : text)
        bits |= quint64(1) << (c.unicode() % 64);
    return bits;
}

bool SwitcherController::matchesFolded(const FoldedFields& folded, const QStringList& foldedTerms,
                                       quint64 termCharacters)
{
    // A term with a character the text lacks cannot be inside it, so most of the text comparison
    // can be spared. With no terms the bits are 0 and every row passes.
    if ((folded.characters & termCharacters) != termCharacters)
        return false;
    return std::all_of(foldedTerms.begin(), foldedTerms.end(),
                       [&](const QString& term) { return folded.text.contains(term); });
}

bool SwitcherController::matchesSearch(const WindowItem& row, const QStringList& terms) const
{
    if (terms.isEmpty())
        return true;
    QStringList foldedTerms;
    for (const QString& term : terms)
        foldedTerms.append(SearchText::folded(term));
    // Folds the row on each call, unlike the index, whose entries keep their folded text.
    return matchesFolded(foldedFields(row), foldedTerms, characterBits(foldedTerms.join(QString())));
}

const SwitcherController::SearchIndex& SwitcherController::searchIndex()
{
    // An index once built is returned unchanged, so whatever alters its sources has to reset
    // searchIndex_.
    if (!searchIndex_)
        searchIndex_ = std::make_shared<const SearchIndex>(searchRows(session_.value_or(Rows())));
    return *searchIndex_;
}

void SwitcherController::prepareSearchIndexSoon()
{
    // A waiting timer is left alone, so several changes within the delay lead to one build.
    if (searchIndexTimer_)
        return;
    searchIndexTimer_ = platform::Dispatcher::shared().main().asyncAfter(searchIndexDelay, weakly([](SwitcherController& self) {
        // Cleared first so that a later change can start a new timer. The session may have ended
        // during the delay, hence the check that follows.
        self.searchIndexTimer_.reset();
        if (self.session_)
            self.searchIndex();
    }));
}

// Gives positions in ascending index order. Earlier positions are reused only for the same index
// object, as they mean nothing in another. Going from "ma" to "mai" looks at the earlier matches
// only; going back to "ma", or on to "box", looks at every entry.
std::vector<size_t> SwitcherController::matchingPositions(const SearchIndex& index, const QStringList& foldedTerms) const
{
    // Every previous term inside one of the new terms: whatever matches now matched before.
    const bool narrows = searchMatches_.index.get() == &index && !searchMatches_.foldedTerms.isEmpty() &&
                         std::all_of(searchMatches_.foldedTerms.begin(), searchMatches_.foldedTerms.end(),
                                     [&](const QString& previous) {
                                         return std::any_of(foldedTerms.begin(), foldedTerms.end(),
                                                            [&](const QString& term) { return term.contains(previous); });
                                     });
    std::vector<size_t> positions;
    const quint64 termCharacters = characterBits(foldedTerms.join(QString()));
    const auto consider = [&](size_t position) {
        if (matchesFolded(index.entries[position]->folded, foldedTerms, termCharacters))
            positions.push_back(position);
    };
    if (narrows) {
        for (const size_t position : searchMatches_.positions)
            consider(position);
    } else {
        for (size_t position = 0; position < index.entries.size(); ++position)
            consider(position);
    }
    return positions;
}

SwitcherController::Rows SwitcherController::searchMatches() const
{
    Rows rows;
    // Cleared matches have no index, but no positions either, so the null pointer is never
    // followed.
    for (const size_t position : searchMatches_.positions)
        rows.push_back(searchMatches_.index->entries[position]->row);
    return rows;
}

bool SwitcherController::canSelectSearchApp(int index) const
{
    if (!session_ || index < 0 || index >= int(session_->size()) || searchMatches_.positions.empty())
        return false;
    const pid_t pid = (*session_)[size_t(index)].pid;
    // Goes by process: a tile can be chosen when any row of its application matches, even if the
    // tile's own texts do not.
    return std::any_of(searchMatches_.positions.begin(), searchMatches_.positions.end(),
                       [&](size_t position) { return searchMatches_.index->entries[position]->row.pid == pid; });
}

void SwitcherController::switchToSearchApp(int index)
{
    if (!canSelectSearchApp(index))
        return;
    // Read out of session_ before end() runs, because the activation afterwards still needs it.
    const pid_t pid = (*session_)[size_t(index)].pid;
    end();
    activateApplication(pid);
}
