/*
 * Turns candidate rows into what is shown for them and what a screen reader says. display() sorts
 * a row into a kind, then gathers its name, icon, tab previews, counts and media state from
 * items_, the icon stores and the browser snapshots in navigationByWindow_; listTile() then
 * adjusts such an item for a list. The history tile borrows the face of another row by sending it
 * through the same two methods. Snapshots are found by window id, and names, artwork and tab
 * counts also require the process id to match.
 */
#include "switcher/controller/SwitcherController.h"

#include "browser/BrowserLookup.h"
#include "browser/ChromeSwitchUnit.h"
#include "browser/SlackSidebar.h"
#include "browserdata/BrowserTitle.h"
#include "switcher/CandidateBlocks.h"
#include "windows/L10n.h"

#include <QUrl>

namespace {

using Kind = BrowserNavigationTarget::Kind;

// These texts double as the lookup keys handed to L10n::text, so changing one changes which entry
// is looked up.
const QString otherSpaceKey = QStringLiteral("別の操作スペース");
const QString tabCountKey = QStringLiteral("%1$@タブ");
const QString historyNameKey = QStringLiteral("履歴");
const QString applicationWord = QStringLiteral("アプリ");
const QString windowWord = QStringLiteral("ウィンドウ");
const QString groupWord = QStringLiteral("グループ");
const QString tabWord = QStringLiteral("タブ");
const QString groupPrefix = QStringLiteral("グループ：");
const QString spokenSeparator = QStringLiteral(", ");
constexpr int maximumPreviews = 3;

// The words of the spoken descriptions in the language of the moment, looked up once for
// all the rows of a display rather than for each of them.
struct SpokenWords {
    QString history = L10n::text(historyNameKey);
    QString application = L10n::text(applicationWord);
    QString window = L10n::text(windowWord);
    QString group = L10n::text(groupWord);
    QString tab = L10n::text(tabWord);
    QString groupNamePrefix = L10n::text(groupPrefix);
    QString otherSpace = L10n::text(otherSpaceKey);
};

// What a screen reader says of a row that shows as `shownName`.
QString spoken(const WindowItem& row, const QString& shownName, const SpokenWords& words)
{
    if (row.isHistory)
        return words.history;
    if (row.representsApp)
        return row.appName + spokenSeparator + words.application;
    QStringList parts{shownName};
    if (!row.browserTarget) {
        parts.append(words.window);
    } else if (row.browserTarget->kind == Kind::group) {
        parts.append(words.group);
    } else {
        // A tab row with two or more members stands for several tabs, so three members are spoken
        // as a count of 3 rather than as a single tab.
        parts.append(row.peekMembers.size() < 2 ? words.tab
                                               : L10n::text(tabCountKey, QString::number(row.peekMembers.size())));
        if (row.browserTarget->groupName && !row.browserTarget->groupName->isEmpty())
            parts.append(words.groupNamePrefix + *row.browserTarget->groupName);
    }
    parts.append(row.appName);
    if (row.isOffSpace)
        parts.append(words.otherSpace);
    // Null and empty strings compare equal here, so a missing name leaves no stray separator.
    parts.removeAll(QString());
    return parts.join(spokenSeparator);
}

enum class RowKind { history, application, tab, group, window };

// The order of the tests settles rows that carry several marks: history wins over application, and
// both win over a browser target. A target that is not a tab counts as a group.
RowKind kindOf(const WindowItem& row)
{
    if (row.isHistory)
        return RowKind::history;
    if (row.representsApp)
        return RowKind::application;
    if (row.browserTarget)
        return row.browserTarget->kind == Kind::tab ? RowKind::tab : RowKind::group;
    return RowKind::window;
}

// Tokens of the snapshot's tabs whose web address, without its query, another tab
// already has; an active tab keeps its place and the earlier one counts instead.
QSet<QString> duplicateTabTokens(const BrowserNavigationSnapshot& snapshot)
{
    QSet<QString> duplicates;
    // Points into snapshot.targets, which stays unchanged for the length of the call; the returned
    // set holds the tokens themselves and no pointers.
    QHash<QString, const BrowserNavigationTarget*> byKey;
    for (const BrowserNavigationTarget& target : snapshot.targets) {
        if (target.kind == Kind::group || !target.url || !BrowserLookup::webURL(*target.url))
            continue;
        QUrl address(*target.url, QUrl::StrictMode);
        if (!address.isValid())
            continue;
        // With the query gone, /a?x=1 and /a?x=2 share a key, while /a#b keeps its fragment and
        // stays apart.
        address.setQuery(QString());
        const QString key = address.toString();
        if (key.isEmpty())
            continue;
        const auto stored = byKey.constFind(key);
        if (stored == byKey.constEnd()) {
            byKey.insert(key, &target);
        } else if (target.active && !(*stored)->active) {
            // For t1 inactive, t2 active and t3 inactive at one address, t1 is marked when t2
            // arrives and t3 is marked against t2, which leaves t2 unmarked.
            duplicates.insert((*stored)->token);
            byKey.insert(key, &target);
        } else {
            duplicates.insert(target.token);
        }
    }
    return duplicates;
}

QString firstCharacter(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // A character outside the basic plane takes two QChars, and cutting after the first would
    // leave half a surrogate pair.
    return trimmed.left(trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1);
}

} // namespace

// Names are tried in order: the target's title, the name given to the browser window, the window
// title, and the application name when that title is empty. A target's title is returned as it is,
// even when empty.
QString SwitcherController::displayName(const WindowItem& row) const
{
    if (row.browserTarget)
        return row.browserTarget->title;
    if (const std::optional<QString> given = chromeWindowName(row))
        return *given;
    const QString shown = shownTitle(row);
    return shown.isEmpty() ? row.appName : shown;
}

std::optional<QString> SwitcherController::chromeWindowName(const WindowItem& row) const
{
    if (row.browserTarget || !ChromeSwitchUnits::supports(row.bundleID))
        return std::nullopt;
    const auto snapshot = navigationByWindow_.constFind(row.id);
    // The title has to match as well as the process, because a snapshot taken under another title
    // could pair the present one with the wrong active tab.
    if (snapshot == navigationByWindow_.constEnd() || snapshot->pid != row.pid || snapshot->windowTitle != row.title)
        return std::nullopt;
    std::optional<QString> activeTab;
    for (const BrowserNavigationTarget& target : snapshot->targets) {
        if (target.kind == Kind::tab && target.active) {
            activeTab = target.title;
            break;
        }
    }
    return BrowserTitle::givenWindowName(row.title, activeTab);
}

QString SwitcherController::shownTitle(const WindowItem& row) const
{
    return BrowserInfoProvider::supports(row.bundleID) ? BrowserTitle::windowCore(row.title) : row.title;
}

// The process check rejects a snapshot whose window id now belongs to another process. The pointer
// leads into navigationByWindow_ and must not be kept past a change to it.
const BrowserNavigationSnapshot* SwitcherController::matchingSnapshot(const WindowItem& row) const
{
    const auto snapshot = navigationByWindow_.constFind(row.id);
    if (snapshot == navigationByWindow_.constEnd() || snapshot->pid != row.pid)
        return nullptr;
    return &*snapshot;
}

// Picks an icon and up to three favicons for a row. A group, or a tab tile with members, is
// narrowed to one group's tabs by token; a window row has no filter and uses the tabs of its whole
// snapshot. An empty icon leaves the choice of a fallback to the caller.
SwitcherController::Artwork SwitcherController::browserArtwork(const WindowItem& row,
                                                               const std::optional<QImage>& customIcon) const
{
    const std::optional<BrowserNavigationTarget>& target = row.browserTarget;
    std::optional<QString> filter;
    if (target && target->kind == Kind::group)
        filter = target->token;
    else if (target && !row.peekMembers.empty())
        filter = target->groupToken;
    // A tab tile with members but no group token also ends here, since its filter stays empty.
    if (target && target->kind == Kind::tab && !filter) {
        if (customIcon)
            return {customIcon, {}, 0};
        const TargetIcon* stored = storedTargetIcon(row);
        return {stored ? std::optional<QImage>(stored->tile) : std::nullopt, {}, 0};
    }
    QList<BrowserNavigationTarget> tabs;
    if (const BrowserNavigationSnapshot* snapshot = matchingSnapshot(row)) {
        for (const BrowserNavigationTarget& candidate : snapshot->targets) {
            if (candidate.kind == Kind::tab && (!filter || candidate.groupToken == filter))
                tabs.append(candidate);
        }
    }
    // Members limit the tabs to those the tile stands for. Snapshot entries are preferred and keep
    // the snapshot's order; if none match, the members' own targets are used.
    if (!row.peekMembers.empty()) {
        QSet<QString> memberTokens;
        QList<BrowserNavigationTarget> memberTargets;
        for (const WindowItem& member : row.peekMembers) {
            if (member.browserTarget) {
                memberTokens.insert(member.browserTarget->token);
                memberTargets.append(*member.browserTarget);
            }
        }
        QList<BrowserNavigationTarget> listed;
        for (const BrowserNavigationTarget& tab : tabs) {
            if (memberTokens.contains(tab.token))
                listed.append(tab);
        }
        tabs = listed.isEmpty() ? memberTargets : listed;
    }
    // Icons are looked up under the switch id of a plain tab row, so a copy of the row with this
    // target and no members is built to obtain that key.
    auto storedFor = [&](const BrowserNavigationTarget& tab) {
        WindowItem tabRow = row;
        tabRow.browserTarget = tab;
        tabRow.peekMembers.clear();
        return targetIcons_.constFind(tabRow.switchID());
    };
    Artwork artwork;
    if (!filter || customIcon) {
        artwork.icon = customIcon;
    } else {
        // The first pass considers active tabs, the second takes the first tab with a stored icon.
        // The chosen tab is removed so that it does not appear again among the previews, and the
        // filled icon ends the search.
        for (const bool activeOnly : {true, false}) {
            for (qsizetype index = 0; index < tabs.size() && !artwork.icon; ++index) {
                if (activeOnly && !tabs[index].active)
                    continue;
                const auto stored = storedFor(tabs[index]);
                if (stored != targetIcons_.constEnd()) {
                    artwork.icon = stored->tile;
                    tabs.removeAt(index);
                }
            }
        }
    }
    for (qsizetype index = 0; index < std::min<qsizetype>(maximumPreviews, tabs.size()); ++index) {
        const auto stored = storedFor(tabs[index]);
        // A tab without a stored favicon keeps an empty slot, so previews and overflow still add
        // up to the number of tabs left.
        artwork.previews.append(stored == targetIcons_.constEnd() ? std::nullopt
                                                                  : std::optional<QImage>(stored->favicon));
    }
    // Five tabs with one used as the icon leave four, which gives three previews and an overflow
    // of 1.
    artwork.overflow = std::max<int>(0, int(tabs.size()) - maximumPreviews);
    return artwork;
}

// Computes the set on the first request and keeps it per window. While the entry exists a newer
// snapshot is not looked at, so the entry has to be erased when the window's snapshot changes. A
// window without a snapshot gets an empty set.
const QSet<QString>& SwitcherController::duplicateTokens(uint32_t window)
{
    auto known = duplicateTokens_.find(window);
    if (known == duplicateTokens_.end())
        known = duplicateTokens_.insert(window, duplicateTabTokens(navigationByWindow_.value(window)));
    return *known;
}

// A result of 0 covers both a missing snapshot and a window or group without tabs; display() shows
// no count for either.
int SwitcherController::tabCount(const WindowItem& row, const std::optional<QString>& groupToken) const
{
    const BrowserNavigationSnapshot* snapshot = matchingSnapshot(row);
    if (!snapshot)
        return 0;
    int count = 0;
    for (const BrowserNavigationTarget& target : snapshot->targets) {
        if (target.kind == Kind::tab && (!groupToken || target.groupToken == groupToken))
            ++count;
    }
    return count;
}

bool SwitcherController::mediaActiveOf(const WindowItem& row) const
{
    auto anyTarget = [](const BrowserNavigationSnapshot& snapshot, const std::optional<QString>& group) {
        return std::any_of(snapshot.targets.begin(), snapshot.targets.end(), [&](const BrowserNavigationTarget& t) {
            return t.mediaActive && (!group || t.groupToken == group);
        });
    };
    auto anyMember = [&] {
        return std::any_of(row.peekMembers.begin(), row.peekMembers.end(), [](const WindowItem& member) {
            return member.browserTarget && member.browserTarget->mediaActive;
        });
    };
    switch (kindOf(row)) {
    case RowKind::history:
    case RowKind::application: // answered once per display call
        return false;
    case RowKind::window: {
        const auto snapshot = navigationByWindow_.constFind(row.id);
        return snapshot != navigationByWindow_.constEnd() && anyTarget(*snapshot, {});
    }
    case RowKind::tab:
        return row.browserTarget->mediaActive || anyMember();
    case RowKind::group: {
        // The group's own flag and its members are asked first; the snapshot then covers tabs that
        // carry the group's token but are not listed as members.
        if (row.browserTarget->mediaActive || anyMember())
            return true;
        const auto snapshot = navigationByWindow_.constFind(row.id);
        return snapshot != navigationByWindow_.constEnd() && anyTarget(*snapshot, row.browserTarget->token);
    }
    }
    return false;
}

QImage SwitcherController::applicationIcon(const WindowItem& row) { return icons_.icon(row.pid); }

// Returns one item per row in the same order. historyFace() relies on this when it takes the front
// of a one-row result.
QList<DisplayItem> SwitcherController::display(const Rows& rows)
{
    const QStringList pins = pinnedApps();
    // Processes whose tiles can be opened and processes with a tab using media, once per call
    // with application tiles: a list of a window's rows has none.
    QSet<pid_t> drillablePids;
    QSet<pid_t> mediaPids;
    if (std::any_of(rows.begin(), rows.end(), [](const WindowItem& row) { return kindOf(row) == RowKind::application; })) {
        for (const WindowItem& row : items_) {
            // A process whose rows here are fake or suppressed has no window to open, so its tile
            // is not marked as drillable.
            if (!row.isFake && !suppressedWindows_.contains(row.id))
                drillablePids.insert(row.pid);
        }
        for (const BrowserNavigationSnapshot& snapshot : navigationByWindow_) {
            if (std::any_of(snapshot.targets.begin(), snapshot.targets.end(),
                            [](const BrowserNavigationTarget& target) { return target.mediaActive; }))
                mediaPids.insert(snapshot.pid);
        }
    }
    // Names of the plain window rows of this call, by application.
    QHash<QString, QStringList> windowNamesByApp;
    // Gathered before the main loop, because a row's application title also depends on the names
    // of window rows that come after it.
    for (const WindowItem& row : rows) {
        if (kindOf(row) == RowKind::window)
            windowNamesByApp[CandidateBlocks::appKey(row)].append(displayName(row));
    }

    const SpokenWords words;
    QList<DisplayItem> result;
    result.reserve(qsizetype(rows.size()));
    for (const WindowItem& row : rows) {
        const RowKind kind = kindOf(row);
        DisplayItem item;
        switch (kind) {
        case RowKind::application:
            item.icon = applicationIcon(row);
            item.label = row.appName;
            item.canDrill = drillablePids.contains(row.pid);
            item.pinnedApp = row.bundleID && pins.contains(*row.bundleID);
            item.labelOnlyWhenSelected = true;
            break;
        case RowKind::history: {
            const HistoryFace face = historyFace();
            item.icon = face.icon;
            item.label = face.label;
            item.canDrill = true;
            item.labelOnlyWhenSelected = true;
            break;
        }
        case RowKind::window: {
            const Artwork artwork = browserArtwork(row, std::nullopt);
            item.icon = icons_.windowIcon(row.id).value_or(applicationIcon(row));
            item.label = displayName(row);
            item.detailSubtitle = row.isOffSpace ? L10n::text(otherSpaceKey) : QString();
            item.tabPreviews = artwork.previews;
            item.tabPreviewOverflow = artwork.overflow;
            item.listRole = 1;
            const int tabs = supportsTabs(row.bundleID) ? tabCount(row, std::nullopt) : 0;
            if (tabs >= 1)
                item.listTrailing = L10n::text(tabCountKey, QString::number(tabs));
            break;
        }
        case RowKind::tab:
        case RowKind::group: {
            const BrowserNavigationTarget& target = *row.browserTarget;
            std::optional<QImage> custom;
            if (kind == RowKind::group || !row.peekMembers.empty()) {
                // A group falls back on its title when it has no group name, while a tab tile with
                // members then gets no initial. An empty result leaves custom unset, and
                // browserArtwork() looks for a tab's icon instead.
                const QString initial =
                    firstCharacter(target.groupName.value_or(kind == RowKind::group ? target.title : QString()));
                if (!initial.isEmpty())
                    custom = icons_.groupInitial(initial);
            }
            const Artwork artwork = browserArtwork(row, custom);
            item.icon = artwork.icon.value_or(applicationIcon(row));
            item.label = displayName(row);
            item.tabPreviews = artwork.previews;
            item.tabPreviewOverflow = artwork.overflow;
            if (kind == RowKind::tab) {
                item.groupLabel = target.groupName;
                // The process is checked first, since duplicateTokens() goes by the window id
                // alone.
                item.duplicateTab = matchingSnapshot(row) && duplicateTokens(row.id).contains(target.token);
            } else {
                item.fullLabel = true;
                item.listRole = 2;
                const int tabs = tabCount(row, target.token);
                if (tabs >= 1)
                    item.listTrailing = L10n::text(tabCountKey, QString::number(tabs));
            }
            break;
        }
        }
        item.detailTitle = item.label;
        item.mediaActive = kind == RowKind::application ? mediaPids.contains(row.pid) : mediaActiveOf(row);
        item.indent = row.treeIndent;
        // The label of a window, tab or group row is its display name.
        item.spokenName = spoken(row, item.label, words);
        if (kind != RowKind::application && kind != RowKind::history)
            item.blockApp = CandidateBlocks::blockKey(row);
        if (kind == RowKind::window) {
            const QStringList siblings = windowNamesByApp.value(CandidateBlocks::appKey(row));
            // The application's name is added where it tells something new: windows Draft and Plan
            // of Notes get it, but a lone window does not, nor does a pair in which one is already
            // called Notes.
            if (siblings.size() >= 2 && !siblings.contains(row.appName))
                item.blockAppTitle = row.appName;
        }
        result.append(item);
    }
    return result;
}

// Adjusts a copy of an item made by display(). The label may change here, while detailTitle and
// spokenName keep what display() set.
DisplayItem SwitcherController::listTile(const WindowItem& row, DisplayItem tile)
{
    const RowKind kind = kindOf(row);
    if (kind == RowKind::tab && treeRecencyOrder())
        tile.listTrailing = rowContext(row);
    if (row.bundleID && SlackSidebar::bundles().contains(*row.bundleID)) {
        if (kind == RowKind::tab) {
            // The symbol comes from the target's routing title and not from the label, which the
            // next line rewrites.
            tile.listSymbol = SlackSidebar::symbol(SlackSidebar::routingTitle(*row.browserTarget));
            tile.label = SlackSidebar::channelName(tile.label);
        }
        return tile;
    }
    if (BrowserInfoProvider::supports(row.bundleID)) {
        if (kind == RowKind::window) {
            tile.listFavicon = icons_.windowFavicon(row.id);
        } else if (kind == RowKind::tab) {
            const TargetIcon* stored = storedTargetIcon(row);
            // A browser tab with no stored icon is left without a favicon; the application icon
            // further down is for rows that are not from a supported browser.
            tile.listFavicon = stored ? std::optional<QImage>(stored->favicon) : std::nullopt;
        }
        return tile;
    }
    tile.listFavicon = applicationIcon(row);
    return tile;
}

// Says where a row belongs: the group's name if it has one, otherwise the window's name. When the
// process has fewer than two rows that are not fake, there is nothing to tell apart and the result
// is empty.
QString SwitcherController::rowContext(const WindowItem& row) const
{
    if (row.browserTarget && row.browserTarget->groupName && !row.browserTarget->groupName->isEmpty())
        return *row.browserTarget->groupName;
    // Two listed rows of the process are enough to know.
    int processRows = 0;
    for (auto other = items_.begin(); other != items_.end() && processRows < 2; ++other) {
        if (other->pid == row.pid && !other->isFake)
            ++processRows;
    }
    if (processRows < 2)
        return {};
    WindowItem window = row;
    // Without the target, displayName() goes on to the window's name instead of returning the
    // tab's title.
    window.browserTarget.reset();
    return displayName(window);
}

QImage SwitcherController::historyTileIcon() { return historyFace().icon; }

QString SwitcherController::historyTileLabel() { return historyFace().label; }

SwitcherController::HistoryFace SwitcherController::historyFace()
{
    const std::optional<WindowItem> place = historyFacePlace();
    if (!place)
        return {icons_.historyIcon(), L10n::text(historyNameKey)};
    // The place must not itself be a history row, or display() and historyFace() would call each
    // other without end. The label passes through listTile(), so it gets the same rewriting as in
    // a list.
    const DisplayItem item = display({*place}).front();
    return {item.icon, listTile(*place, item).label};
}

// While the history tile is open, the face follows the row selected there. Otherwise, or when that
// index is out of range, it is the newest history place, and without one the caller shows the
// generic icon and name.
std::optional<WindowItem> SwitcherController::historyFacePlace() const
{
    if (peekPlace_ && peekPlace_->isHistory && peekSession_ && peekSelected_ >= 0 &&
        peekSelected_ < int(peekSession_->size()))
        return (*peekSession_)[size_t(peekSelected_)];
    const Rows newest = historyPlaces(1);
    return newest.empty() ? std::nullopt : std::optional<WindowItem>(newest.front());
}
