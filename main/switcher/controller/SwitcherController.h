#pragma once

#include "browser/NavigationSnapshots.h"
#include "browser/PlaceHistory.h"
#include "browser/TargetRecency.h"
#include "browserdata/BrowserInfoProvider.h"
#include "platform/dispatch/Dispatcher.h"
#include "platform/keytaps/KeyEvent.h"
#include "platform/settings/Settings.h"
#include "presentation/DisplayItem.h"
#include "presentation/IconCache.h"
#include "presentation/SwitcherGridView.h"
#include "presentation/SwitcherPanel.h"
#include "switcher/HotkeyTapAction.h"
#include "windows/WindowItem.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Runs the switching session: the tiles and their order, the selection, the peek
// list of the selected tile, the search, the commands on the selection and the
// commit. It keeps the latest window list and what it has learnt about browser
// windows across sessions. Main thread only; one instance for the program's life.
//
// The class is split over several files by concern: SwitcherController.cpp (state,
// settings, session start and end), ...Candidates, ...Selection, ...Display,
// ...PeekList, ...Search, ...Refresh, ...Commands, ...Updates and ...History.
class SwitcherController {
public:
    using Rows = std::vector<WindowItem>;
    using RowTest = std::function<bool(const WindowItem&)>;

    struct TargetIcon {
        QImage tile;    // the site icon composed with the application's badge
        QImage favicon; // the site icon as delivered
    };
    struct PendingQuit {
        QString target;
        pid_t pid = 0;
        QString name;
    };
    struct PendingFront {
        QString id;
        platform::Seconds until = 0; // wall-clock seconds
    };
    struct Artwork {
        std::optional<QImage> icon;
        QList<std::optional<QImage>> previews;
        int overflow = 0;
    };

    static inline const QString pinnedAppsKey = QStringLiteral("PavrellePinnedApps");
    static inline const QString treeRecencyOrderKey = QStringLiteral("PavrelleTreeRecencyOrder");
    static inline const QString showsPlaceHistoryKey = QStringLiteral("PavrelleShowsPlaceHistory");
    static inline const QString showsOtherSpaceWindowsKey = QStringLiteral("PavrelleShowsOtherSpaceWindows");
    // The targets of a browser's history rows in its peek list: their group, and each page's
    // token, this prefix before its address.
    static inline const QString historyGroupToken = QStringLiteral("history");
    static inline const QString historyPagePrefix = QStringLiteral("history:");

    // The controller owns the provider for its life and installs its callbacks.
    SwitcherController(platform::Settings& defaults, std::unique_ptr<BrowserInfoProvider> browser);
    ~SwitcherController();
    SwitcherController(const SwitcherController&) = delete;
    SwitcherController& operator=(const SwitcherController&) = delete;

    // --- Settings, read and written through the settings store on every access ---
    QStringList pinnedApps() const;
    void setPinnedApps(const QStringList& pins);
    bool treeRecencyOrder() const;
    void setTreeRecencyOrder(bool on);
    bool showsPlaceHistory() const;
    void setShowsPlaceHistory(bool on);
    bool showsOtherSpaceWindows() const;
    void setShowsOtherSpaceWindows(bool on);

    // --- What the shell reads and sets ---
    bool isActive() const { return session_.has_value(); }
    const Rows& items() const { return items_; }
    const NavigationSnapshots& navigationByWindow() const { return navigationByWindow_; }
    const std::optional<Rows>& session() const { return session_; }
    IconCache& icons() { return icons_; }
    BrowserInfoProvider& browser() { return *browser_; }
    // The frontmost process when a session starts.
    std::function<std::optional<pid_t>()> frontmostPID;
    // Whether a new session opens with the search active (keep-open mode).
    std::function<bool()> opensWithSearch;

    // --- Session state, for the panels' owner and for diagnostics ---
    int selected() const { return selected_; }
    const std::optional<Rows>& peekSession() const { return peekSession_; }
    int peekSelected() const { return peekSelected_; }
    const std::optional<WindowItem>& peekPlace() const { return peekPlace_; }
    const std::optional<QString>& peekParentKey() const { return peekParentKey_; }
    int peekTotalCount() const { return peekTotalCount_; }
    int candidateTotalCount() const { return candidateTotalCount_; }
    const std::optional<QString>& searchQuery() const { return searchQuery_; }
    Rows searchMatches() const;
    const std::optional<PendingQuit>& pendingQuit() const { return pendingQuit_; }
    bool newTabInFlight() const { return newTabRequest_.has_value(); }
    const std::optional<QString>& observedFront() const { return observedFront_; }
    const std::optional<PendingFront>& pendingTab() const { return pendingTab_; }
    const QHash<pid_t, QList<BrowserInfoProvider::HistoryEntry>>& historyByPid() const { return historyByPid_; }
    const QHash<uint32_t, QList<BrowserTab>>& tabsByWindow() const { return tabsByWindow_; }
    const QHash<uint32_t, QString>& faviconTitles() const { return faviconTitles_; }
    const QHash<QString, TargetIcon>& targetIcons() const { return targetIcons_; }
    const TargetRecency& recency() const { return recency_; }
    const PlaceHistory& placeHistory() const { return placeHistory_; }
    SwitcherPanel& panel() { return *panel_; }
    SwitcherPanel& peekPanel() { return *peekPanel_; }

    // --- Session start and end ---
    void begin(bool backward);
    void end();
    void refreshBrowserIcons(bool invalidateCache);

    // --- Candidates and their order ---
    Rows applicationCandidates() const;
    Rows candidates() const;
    Rows initialCandidates();
    static bool supportsTabs(const std::optional<QString>& bundleID);
    static bool canRefreshBrowser(const std::optional<QString>& bundleID);

    // --- Selection movement and commit ---
    // `session` is the key taps' number of the session the press belongs to; the
    // session that the press opens is ended under that number.
    void tab(bool backward, bool verifyModifier, bool repeats, SessionNumber session);
    void select(int index);
    void moveHorizontal(int delta);
    void step(int delta);
    void stepRow(int delta, bool wraps);
    void startRepeat();
    void stopRepeat();
    // Repeats the step while `key` stays down.
    void repeatArrow(int64_t key, std::function<void()> step);
    void stopArrowRepeat();
    std::optional<WindowItem> selectedItem() const;
    void commit();
    void cancel();
    void cancelIfOutsidePanels(QPointF point);

    // --- Tile and row display ---
    QList<DisplayItem> display(const Rows& rows);
    DisplayItem listTile(const WindowItem& row, DisplayItem tile);
    QString displayName(const WindowItem& row) const;
    std::optional<QString> chromeWindowName(const WindowItem& row) const;
    QString shownTitle(const WindowItem& row) const;
    Artwork browserArtwork(const WindowItem& row, const std::optional<QImage>& customIcon) const;
    QString rowContext(const WindowItem& row) const;
    QImage historyTileIcon();
    QString historyTileLabel();

    // --- Peek lists ---
    Rows peekChildren(const WindowItem& tile) const;
    Rows historyRows(pid_t appPid) const;
    void schedulePeek();
    void openPeek(const WindowItem& tile);
    std::optional<QString> entryRow(const std::optional<WindowItem>& tile, const Rows& rows) const;
    std::optional<QString> bestRow(const Rows& rows) const;
    void setPeekChildren(const Rows& rows, const std::optional<QString>& selecting);
    void showPeek();
    void collapsePeek();
    void selectPeek(int index);
    void goBack();
    void refreshHistoryTile();
    void openSelected();

    // --- Search ---
    void beginSearch(const std::optional<platform::KeyEvent>& event);
    // A key the taps caught before the search field had the keys; dropped when no search runs
    // any more (a key handed over before it, such as Escape, may have ended it).
    void typeInSearch(const platform::KeyEvent& event);
    bool handleSearchCommand(const QString& selector);
    Rows searchableCandidates(const Rows& sessionRows) const;
    bool matchesSearch(const WindowItem& row, const QStringList& terms) const;
    bool canSelectSearchApp(int index) const;
    void switchToSearchApp(int index);

    // --- Panel refresh ---
    void refreshPanel();

    // --- Session commands ---
    void closeSelected();
    void minimizeSelected();
    void hideSelectedApp();
    void quitSelectedApp();
    void newTabSelected();
    void togglePinSelectedApp();
    void dropFromSession(const RowTest& test);

    // --- Window-list updates and browser knowledge ---
    void update(const Rows& list);
    void mergeSession();
    void refreshFavicons(const Rows& list);
    void pruneTargetState();
    void observeFront();

    // --- History tile and place visits ---
    void noteVisit(const WindowItem& row);
    static QString historyKey(const WindowItem& row);
    static WindowItem historyTile();
    // The most places the History tile's list offers.
    static constexpr int historyPlaceLimit = 10;
    Rows historyPlaces(int limit = historyPlaceLimit) const;
    // `historyKey` through a table of the keys computed so far.
    QString rememberedHistoryKey(const WindowItem& row) const;
    static std::optional<BrowserNavigationTarget> slackOpenPlace(const WindowItem& window,
                                                                 const BrowserNavigationSnapshot& snapshot);

private:
    // Closures handed to other objects reach the controller through this and do
    // nothing once it is gone.
    struct Anchor {
        SwitcherController* controller;
    };
    template <class F>
    auto weakly(F body) const;

    void installCallbacks();

    // Session start helpers.
    int firstSelection(const Rows& tiles, bool searchFirst) const;
    QList<pid_t> regularApplicationPids() const;
    void refreshScannableWindows();

    // Stepping through tiles.
    void stepTiles(int direction);
    void repeatStep();
    void scheduleTabRepeat(platform::Seconds delay);
    void scheduleArrowRepeat(int64_t key, std::function<void()> step);
    // The tab that will be in front when a window or group row is committed.
    std::optional<WindowItem> frontTabOf(const WindowItem& item) const;

    // Display helpers.
    const BrowserNavigationSnapshot* matchingSnapshot(const WindowItem& row) const;
    // Tokens of the window's tabs that repeat another tab's address, kept until its snapshot changes.
    const QSet<QString>& duplicateTokens(uint32_t window);
    int tabCount(const WindowItem& row, const std::optional<QString>& groupToken) const;
    // Media use of a window, tab or group row.
    bool mediaActiveOf(const WindowItem& row) const;
    QImage applicationIcon(const WindowItem& row);
    // The place the History tile shows: the selected row of its open list, else the newest place.
    std::optional<WindowItem> historyFacePlace() const;
    struct HistoryFace {
        QImage icon;
        QString label;
    };
    // The History tile's icon and label, from one look-up of its place.
    HistoryFace historyFace();

    // Search helpers. A session's search index is kept until something it is built
    // from (the window list, the snapshots, the history, the session and its removals)
    // changes; each window's own rows are kept while its listing and snapshot stay.

    // A row's folded fields, one per line, with the characters they hold as bits (a
    // character's code modulo 64): a row without some bit of the terms cannot match.
    struct FoldedFields {
        QString text;
        quint64 characters = 0;
    };
    struct SearchEntry {
        WindowItem row;
        QString id;
        FoldedFields folded;
    };
    // One listed window's searchable rows: the window, its group rows and its tab and
    // place rows, kept while its listing and its snapshot stay as they were.
    struct WindowSearchRows {
        WindowItem listing;
        SearchEntry window;
        // The window as its application's tile, which every index takes among the session's
        // rows and the applications' rows.
        SearchEntry application;
        std::vector<SearchEntry> groups;
        std::vector<SearchEntry> tabs;
        // The rows a search takes from the window, for the window pass, the group pass and
        // the tab pass: each identity once, no placeholder, History or member row. Another
        // row can share an identity only when it names the same process and window.
        std::array<std::vector<const SearchEntry*>, 3> distinct;
        QSet<QString> distinctIDs;
        // Whether every row names the window's own process and number.
        bool ownRowsOnly = true;
    };
    // The searchable rows in search order: the windows' kept rows and the rows made for
    // this index alone (the session's, the applications', history pages, Slack places).
    struct SearchIndex {
        std::vector<const SearchEntry*> entries;
        std::vector<SearchEntry> made;
        std::vector<std::shared_ptr<const WindowSearchRows>> windows;
    };
    // The rows that match the search, as positions in the entries they were found in:
    // the search index, or the session's rows while there are no terms.
    struct SearchMatches {
        std::shared_ptr<const SearchIndex> index;
        std::vector<size_t> positions;
        QStringList foldedTerms;
    };
    std::array<QString, 6> searchFields(const WindowItem& row) const;
    FoldedFields foldedFields(const WindowItem& row) const;
    static quint64 characterBits(const QString& text);
    static bool matchesFolded(const FoldedFields& folded, const QStringList& foldedTerms, quint64 termCharacters);
    SearchIndex searchRows(const Rows& sessionRows) const;
    std::shared_ptr<const WindowSearchRows> windowSearchRows(const WindowItem& window) const;
    // The kept rows of the window that an application tile was made from, while the tile is
    // that window's listing as a tile.
    const WindowSearchRows* tileWindowRows(const WindowItem& tile) const;
    const SearchIndex& searchIndex();
    // The index positions that match the terms; a search that only narrows the
    // previous one looks through the previous matches alone.
    std::vector<size_t> matchingPositions(const SearchIndex& index, const QStringList& foldedTerms) const;
    // Drops what is derived from the window list, the snapshots, the history, the
    // session with its removals, the place history and the front item.
    void forgetDerivedState()
    {
        searchIndex_.reset();
        historyPlaces_.reset();
        if (session_)
            prepareSearchIndexSoon();
    }
    // Makes the search index a moment after the panel has been drawn, unless it is made by
    // then, so that a session's first keystroke finds it made.
    void prepareSearchIndexSoon();
    // History helpers. A place row of the window list with its identity and place key.
    struct PlaceCandidate {
        WindowItem row;
        QString id;
        QString key;
        size_t idHash;  // qHash of id
        size_t keyHash; // qHash of key
    };
    // One window's flat place rows, kept while its listing and its snapshot stay as they were.
    struct WindowPlaces {
        WindowItem listing;
        std::vector<PlaceCandidate> places;
    };
    using ProcessPlaces = std::vector<std::shared_ptr<const WindowPlaces>>;
    // The flat place rows of one process, window by window, kept until its windows or their
    // snapshots change: building every process's rows on each look-up would dominate a
    // session start, and a new snapshot makes the rows of its window alone again.
    const ProcessPlaces& placeCandidates(pid_t pid) const;
    std::shared_ptr<const WindowPlaces> windowPlaces(const WindowItem& window) const;
    // Drops the place rows of every process whose windows are not listed as before.
    void forgetChangedListings(const Rows& before, const Rows& after);
    // Drops what is derived from the window's snapshot.
    void forgetSnapshotDerivedState(uint32_t window);
    // Whether two listings of a window agree in every field of a window row.
    static bool sameListing(const WindowItem& a, const WindowItem& b);
    // The listed places that the history names, newest first, at most `limit`.
    Rows resolvedPlaces(int limit) const;
    void leaveSearch();
    void refreshSearching();
    void refreshPlain();
    void checkPendingQuit();
    int applicationTileCount() const;

    // Update helpers.
    void onNavigation(uint32_t window, const std::optional<BrowserNavigationSnapshot>& snapshot);
    void onHistory(pid_t pid, const QList<BrowserInfoProvider::HistoryEntry>& entries);
    void onTabs(uint32_t window, const QList<BrowserTab>& tabs);
    void onTargetIcon(uint32_t window, pid_t pid, const QString& token, const std::optional<QImage>& icon);
    // The icon kept for a target row: delivered for its tab, or found with its history page.
    const TargetIcon* storedTargetIcon(const WindowItem& row) const;
    void onUpdate(uint32_t window, const std::optional<QImage>& icon);
    void patchTargetRows(SwitcherPanel& target, const Rows& rows, bool listRows, uint32_t window, const QString& key);
    bool sessionShowsWindow(uint32_t window) const;
    // A listed window's identity and the identities of its snapshot's targets as rows of
    // the window, kept while its listing and snapshot stay the same.
    struct WindowIdentities {
        WindowItem listing;
        QString window;
        std::vector<QString> targets;
    };
    std::shared_ptr<const WindowIdentities> windowIdentities(const WindowItem& row);
    using IdentityParts = std::vector<std::shared_ptr<const WindowIdentities>>;
    // How many listed windows name each identity, as their own or as one of their targets,
    // counted from the windows' identities at the last pruning. A scan's answer changes one
    // window's identities, and recounting that window alone spares hashing every listed one.
    struct ListedIdentities {
        // Whether the list changed since the counting.
        bool stale = true;
        // The windows whose snapshot changed since the counting.
        QSet<uint32_t> changedWindows;
        IdentityParts counted;
        QHash<QString, int> windows;
        QHash<QString, int> targets;
    };
    // Brings the counts to the identities of `listed`, counting only the parts that differ.
    void recountListedIdentities(IdentityParts listed);
    const WindowItem* firstItem(uint32_t window) const;
    void mergePeek();

    // Platform helpers.
    static void activateApplication(pid_t pid);
    static void beep();
    // The identity is made only when some row was dropped by it.
    bool isRemoved(const WindowItem& row) const { return isRemoved(row, dropped_.isEmpty() ? QString() : row.switchID()); }
    bool isRemoved(const WindowItem& row, const QString& id) const;

    std::shared_ptr<Anchor> anchor_;

    std::unique_ptr<SwitcherPanel> panel_;
    std::unique_ptr<SwitcherPanel> peekPanel_;
    std::optional<Rows> peekSession_;
    int peekSelected_ = 0;
    int candidateTotalCount_ = 0;
    int peekTotalCount_ = 0;
    std::optional<QString> peekParentKey_;
    std::optional<WindowItem> peekPlace_;
    QSet<QString> closingTargets_;
    std::optional<QString> newTabRequest_;
    bool newTabReleased_ = false;
    std::optional<PendingQuit> pendingQuit_;
    std::optional<platform::WorkItem> arrowRepeatTimer_;
    IconCache icons_;
    std::unique_ptr<BrowserInfoProvider> browser_;
    platform::Settings& defaults_;
    TargetRecency recency_;
    PlaceHistory placeHistory_;
    QHash<QString, TargetIcon> targetIcons_;
    // Per process, the icons that came with its history pages, by address.
    QHash<pid_t, QHash<QString, TargetIcon>> historyIcons_;
    std::optional<QString> observedFront_;
    std::optional<PendingFront> pendingTab_;
    NavigationSnapshots navigationByWindow_;
    QHash<pid_t, QList<BrowserInfoProvider::HistoryEntry>> historyByPid_;
    QHash<uint32_t, QList<BrowserTab>> tabsByWindow_;
    QHash<uint32_t, QString> faviconTitles_;
    Rows items_;
    std::optional<Rows> session_;
    std::optional<QString> searchQuery_;
    SearchMatches searchMatches_;
    int selected_ = 0;
    std::optional<platform::WorkItem> repeatTimer_;
    SessionNumber sessionNumber_ = 0;
    QSet<QString> dropped_;
    QSet<uint32_t> suppressedWindows_;
    QSet<pid_t> suppressedPIDs_;
    std::shared_ptr<const SearchIndex> searchIndex_;
    std::optional<platform::WorkItem> searchIndexTimer_;
    mutable QHash<uint32_t, std::shared_ptr<const WindowSearchRows>> windowSearchRows_;
    QHash<uint32_t, std::shared_ptr<const WindowIdentities>> windowIdentities_;
    ListedIdentities listedIdentities_;
    mutable std::optional<Rows> historyPlaces_; // at most historyPlaceLimit
    mutable QHash<pid_t, ProcessPlaces> placeCandidates_;
    mutable QHash<uint32_t, std::shared_ptr<const WindowPlaces>> windowPlaces_;
    QHash<uint32_t, QSet<QString>> duplicateTokens_;
    // Place keys by bundle identifier and name: hashing every open tab's title on
    // each look-up of the History tile's places would dominate a session start.
    mutable QHash<QString, QString> historyKeys_;
};

template <class F>
auto SwitcherController::weakly(F body) const
{
    return [weak = std::weak_ptr<Anchor>(anchor_), body](auto&&... arguments) {
        if (const std::shared_ptr<Anchor> anchor = weak.lock())
            body(*anchor->controller, std::forward<decltype(arguments)>(arguments)...);
    };
}
