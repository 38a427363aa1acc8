/*
 * Connects the panels and the browser provider to the controller, stores the settings, and opens
 * and closes switching sessions. A session exists while session_ holds rows: begin() fills it from
 * the candidates, picks the first selection, draws the panel and then asks the provider and the
 * window store for fresh data. Input and provider answers come back through callbacks that hold
 * only a weak anchor. end() clears what belongs to one session, while the window list and the
 * browser knowledge stay for the next.
 */
#include "switcher/controller/SwitcherController.h"

#include "presentation/SwitcherSearchField.h"

#include "browser/BrowserNavigationActions.h"
#include "browser/SidebarSources.h"
#include "platform/sound/Sound.h"
#include "platform/workspace/Workspace.h"
#include "switcher/HotkeyTap.h"
#include "windows/WindowStore.h"

#include <QSet>

namespace {

// A Bool setting reads as on when it is missing or holds another type.
bool boolSetting(const platform::Settings& defaults, const QString& key)
{
    return defaults.boolValue(key).value_or(true);
}

std::optional<pid_t> workspaceFrontmost()
{
    const pid_t pid = platform::Workspace::shared().frontmostPid();
    return pid == 0 ? std::nullopt : std::optional<pid_t>(pid);
}

} // namespace

SwitcherController::SwitcherController(platform::Settings& defaults, std::unique_ptr<BrowserInfoProvider> browser)
    : anchor_(std::make_shared<Anchor>(Anchor{this}))
    , panel_(std::make_unique<SwitcherPanel>(false))
    , peekPanel_(std::make_unique<SwitcherPanel>(true))
    , browser_(std::move(browser))
    , defaults_(defaults)
    , placeHistory_(defaults)
{
    frontmostPID = workspaceFrontmost;
    opensWithSearch = [] { return false; };
    // Comes last because it reaches into both panels and the provider and captures anchor_; the
    // provider must not be null.
    installCallbacks();
}

SwitcherController::~SwitcherController()
{
    // Closures still held by the panels, the provider or queued work find no controller.
    anchor_.reset();
}

void SwitcherController::installCallbacks()
{
    SwitcherGridView& grid = *panel_->gridView;
    grid.searchChanged = weakly([](SwitcherController& self, const QString& text) {
        if (!self.searchQuery_)
            return;
        self.searchQuery_ = text;
        self.refreshPanel();
    });
    // The closures made by weakly() return nothing, but this one must report whether the command
    // was handled, so it locks the anchor itself and answers false once the controller is gone.
    grid.searchCommand = [weak = std::weak_ptr<Anchor>(anchor_)](const QString& selector) {
        const std::shared_ptr<Anchor> anchor = weak.lock();
        return anchor && anchor->controller->handleSearchCommand(selector);
    };
    grid.searchField->onSpace = weakly([](SwitcherController& self) { self.stepRow(1, true); });
    grid.onHover = weakly([](SwitcherController& self, int index) {
        self.select(index);
        self.schedulePeek();
    });
    SwitcherGridView& peek = *peekPanel_->gridView;
    peek.onHover = weakly([](SwitcherController& self, int index) { self.selectPeek(index); });
    // The row under the pointer is selected first, because the commands act on the selection and
    // not on an index.
    peek.onClick = weakly([](SwitcherController& self, int index) {
        self.selectPeek(index);
        self.openSelected();
    });
    peek.onClose = weakly([](SwitcherController& self, int index) {
        self.selectPeek(index);
        self.closeSelected();
    });
    peek.onBack = weakly([](SwitcherController& self) { self.goBack(); });
    grid.onBackgroundClick = weakly([](SwitcherController& self) { self.cancel(); });
    // With text in the search, a click on a tile that cannot be selected is ignored and the
    // session stays open; without text, every click commits.
    grid.onClick = weakly([](SwitcherController& self, int index) {
        if (self.searchQuery_ && !self.searchQuery_->isEmpty()) {
            if (self.canSelectSearchApp(index)) {
                self.select(index);
                self.switchToSearchApp(index);
            }
            return;
        }
        self.collapsePeek();
        self.select(index);
        self.commit();
    });
    browser_->onNavigation = weakly([](SwitcherController& self, uint32_t window,
                                       const std::optional<BrowserNavigationSnapshot>& snapshot) {
        self.onNavigation(window, snapshot);
    });
    browser_->onHistory = weakly([](SwitcherController& self, pid_t pid,
                                    const QList<BrowserInfoProvider::HistoryEntry>& entries) {
        self.onHistory(pid, entries);
    });
    browser_->onTabs = weakly(
        [](SwitcherController& self, uint32_t window, const QList<BrowserTab>& tabs) { self.onTabs(window, tabs); });
    browser_->onTargetIcon = weakly([](SwitcherController& self, uint32_t window, pid_t pid, const QString& token,
                                       const std::optional<QImage>& icon) {
        self.onTargetIcon(window, pid, token, icon);
    });
    browser_->onUpdate = weakly([](SwitcherController& self, uint32_t window, const std::optional<QImage>& icon) {
        self.onUpdate(window, icon);
    });
}

// --- Settings ---

QStringList SwitcherController::pinnedApps() const
{
    QStringList pins;
    // A missing list reads as no pins, and entries that are not strings are skipped rather than
    // converted.
    for (const QVariant& value : defaults_.listValue(pinnedAppsKey).value_or(QVariantList())) {
        if (value.typeId() == QMetaType::QString)
            pins.append(value.toString());
    }
    return pins;
}

void SwitcherController::setPinnedApps(const QStringList& pins)
{
    QVariantList values;
    for (const QString& pin : pins)
        values.append(pin);
    defaults_.setList(pinnedAppsKey, values);
}

bool SwitcherController::treeRecencyOrder() const { return boolSetting(defaults_, treeRecencyOrderKey); }

void SwitcherController::setTreeRecencyOrder(bool on)
{
    defaults_.setBool(treeRecencyOrderKey, on);
    if (!session_)
        return;
    if (!peekPlace_) {
        refreshPanel();
        return;
    }
    // Copied before the collapse, so that reopening does not depend on what collapsePeek() leaves
    // in peekPlace_.
    const WindowItem place = *peekPlace_;
    collapsePeek();
    openPeek(place);
}

bool SwitcherController::showsPlaceHistory() const { return boolSetting(defaults_, showsPlaceHistoryKey); }

void SwitcherController::setShowsPlaceHistory(bool on) { defaults_.setBool(showsPlaceHistoryKey, on); }

bool SwitcherController::showsOtherSpaceWindows() const { return boolSetting(defaults_, showsOtherSpaceWindowsKey); }

void SwitcherController::setShowsOtherSpaceWindows(bool on)
{
    // Comes before the setting and the window store change, so that no running session spans the
    // switch.
    cancel();
    defaults_.setBool(showsOtherSpaceWindowsKey, on);
    WindowStore::shared().setDiscoversOtherSpaces(on);
}

// --- Session start and end ---

void SwitcherController::begin(bool)
{
    BrowserNavigationActions::shared().cancelPending();
    const Rows tiles = initialCandidates();
    const bool searchFirst = opensWithSearch();
    if (showsPlaceHistory()) {
        Rows withHistory{historyTile()};
        withHistory.insert(withHistory.end(), tiles.begin(), tiles.end());
        session_ = std::move(withHistory);
    } else {
        session_ = tiles;
    }
    // Must follow the assignment of session_, because the search index is scheduled only while a
    // session exists, and must precede firstSelection(), which reads the history places dropped
    // here.
    forgetDerivedState();
    selected_ = firstSelection(tiles, searchFirst);
    // Draws from the window list at hand, before the browsers and the window store are asked for
    // anything newer.
    refreshPanel();
    const QList<pid_t> pids = regularApplicationPids();
    refreshScannableWindows();
    WindowStore::shared().validate(QList<WindowItem>(items_.begin(), items_.end()), pids);
    if (opensWithSearch()) {
        HotkeyTap::shared().setSearching(true);
        beginSearch(std::nullopt);
    }
}

// Returns an index into session_, where the History tile, when shown, shifts the tiles by one.
// With three tiles and no history places the result is 2, the second tile, or 1 when search opens
// first; with places it is 0, the History tile itself. Without that tile the same three give 1, or
// 0 for search.
int SwitcherController::firstSelection(const Rows& tiles, bool searchFirst) const
{
    const int count = int(tiles.size());
    if (showsPlaceHistory()) {
        if (!historyPlaces().empty() || count == 0)
            return 0;
        return searchFirst || count == 1 ? 1 : 2;
    }
    return !searchFirst && count > 1 ? 1 : 0;
}

QList<pid_t> SwitcherController::regularApplicationPids() const
{
    platform::Workspace& workspace = platform::Workspace::shared();
    const pid_t own = workspace.ownPid();
    QList<pid_t> pids;
    QSet<pid_t> seen;
    for (const platform::RunningApplication& application : workspace.runningApplications()) {
        if (!application.regular || application.pid == own || seen.contains(application.pid))
            continue;
        // The set only filters repeats; the list keeps the workspace's order.
        seen.insert(application.pid);
        pids.append(application.pid);
    }
    return pids;
}

void SwitcherController::refreshScannableWindows()
{
    // Goes through the whole window list rather than the session, so it also covers browser
    // windows without a tile and works when no session runs.
    for (const WindowItem& window : items_) {
        if (canRefreshBrowser(window.bundleID))
            browser_->refresh(window, 0);
    }
}

void SwitcherController::end()
{
    newTabRequest_.reset();
    newTabReleased_ = false;
    pendingQuit_.reset();
    panel_->gridView->confirmationNotice = QString();
    collapsePeek();
    stopRepeat();
    stopArrowRepeat();
    BrowserNavigationActions::shared().cancelPending();
    // Removals last for one session only; if these sets were kept, isRemoved() would go on
    // reporting the same rows in the next.
    dropped_.clear();
    suppressedWindows_.clear();
    suppressedPIDs_.clear();
    // Reset before the field is cleared, so that a text change reported by the clearing is ignored
    // by the searchChanged callback.
    searchQuery_.reset();
    searchMatches_ = {};
    panel_->clearSearchField();
    HotkeyTap::shared().setSearching(false);
    // Reset before forgetDerivedState(), which would otherwise schedule a new search index for the
    // session being closed.
    session_.reset();
    forgetDerivedState();
    // An index build scheduled earlier may still be waiting; the member is emptied as the work is
    // cancelled.
    if (searchIndexTimer_)
        std::exchange(searchIndexTimer_, std::nullopt)->cancel();
    candidateTotalCount_ = 0;
    panel_->dismiss();
    // The number tells the key taps which session has ended.
    HotkeyTap::shared().setActive(false, sessionNumber_);
}

void SwitcherController::refreshBrowserIcons(bool invalidateCache)
{
    // Goes first, so that the refresh below cannot be answered from old entries.
    if (invalidateCache)
        browser_->invalidateCache();
    refreshScannableWindows();
}

// --- Platform helpers ---

void SwitcherController::activateApplication(pid_t pid)
{
    platform::Workspace& workspace = platform::Workspace::shared();
    // The application may have quit since its row was made, in which case nothing is activated.
    if (workspace.runningApplication(pid))
        workspace.activate(pid);
}

void SwitcherController::beep() { platform::Sound::shared().beep(); }

bool SwitcherController::isRemoved(const WindowItem& row, const QString& id) const
{
    // The three tests widen from one row to a window to a process: a suppressed pid removes all
    // rows of that process, whatever their identities.
    return dropped_.contains(id) || suppressedWindows_.contains(row.id) || suppressedPIDs_.contains(row.pid);
}
