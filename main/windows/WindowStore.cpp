/*
 * Tracks the windows of running applications and publishes them in most recently used order.
 * Public calls post tasks to one run loop thread, where the window table, the order and the
 * application entries are changed without a lock; start() must come first, as tasks posted earlier
 * are dropped. Accessibility observers report changes to handleNotification(), which updates the
 * records and publishes. Scans and focus requests add windows through addWindow(), which gives
 * each new one a place in the order. Finished lists go to onChange on the main queue, while
 * currentList() waits a limited time for an answer.
 */
#include "windows/WindowStore.h"

#include "platform/workspace/Workspace.h"
#include "windows/AXErrorLogName.h"
#include "windows/ApplicationLogName.h"
#include "windows/Log.h"
#include "windows/WindowServer.h"

#include <algorithm>

namespace {

using platform::AXError;
using platform::Element;

const QString storeThreadName = QStringLiteral("Pavrelle.AX");
const QString checkQueueLabel = QStringLiteral("Pavrelle.check");

const QString windowsAttribute = QStringLiteral("AXWindows");
const QString focusedWindowAttribute = QStringLiteral("AXFocusedWindow");
const QString titleAttribute = QStringLiteral("AXTitle");
const QString minimizedAttribute = QStringLiteral("AXMinimized");

const QString windowCreated = QStringLiteral("AXWindowCreated");
const QString focusedWindowChanged = QStringLiteral("AXFocusedWindowChanged");
const QString mainWindowChanged = QStringLiteral("AXMainWindowChanged");
const QString elementDestroyed = QStringLiteral("AXUIElementDestroyed");
const QString titleChanged = QStringLiteral("AXTitleChanged");
const QString windowMiniaturized = QStringLiteral("AXWindowMiniaturized");
const QString windowDeminiaturized = QStringLiteral("AXWindowDeminiaturized");

const QString watchingFormat = QStringLiteral("watching %1 apps, %2 windows; %3 matched the saved order");
const QString observerNotCreatedFormat = QStringLiteral("AX observer not created for %1: %2");
const QString neverAcceptedFormat =
    QStringLiteral("%1 never accepted AX notifications; windows are read only on rescans");

const QList<QString> appNotifications{windowCreated, focusedWindowChanged, mainWindowChanged};
const QList<QString> windowNotifications{elementDestroyed, titleChanged, windowMiniaturized, windowDeminiaturized};

platform::Accessibility& accessibility() { return platform::Accessibility::shared(); }

} // namespace

WindowStore& WindowStore::shared()
{
    // Never destroyed: its thread runs for the life of the process and may still be
    // working while static objects are torn down at exit.
    static WindowStore* store = new WindowStore;
    return *store;
}

WindowStore::WindowStore() = default;

WindowStore::~WindowStore() = default;

platform::Seconds WindowStore::now() const { return platform::Dispatcher::shared().clock().monotonic(); }

void WindowStore::post(platform::Task task)
{
    if (runLoop_)
        runLoop_->async(std::move(task));
}

void WindowStore::performLater(platform::Seconds delay, platform::Task task)
{
    if (!runLoop_)
        return;
    // The global queue only keeps the time; the task itself is posted back and runs on the store's
    // thread.
    platform::Dispatcher::shared().global(platform::Qos::defaultQos).asyncAfter(delay, [this, task = std::move(task)] {
        post(task);
    });
}

// ---- public operations ----

void WindowStore::start(const QList<AppInfo>& apps, pid_t frontPid, const RecencyOrder& restored, bool discovers)
{
    if (runLoop_)
        return;
    auto& dispatcher = platform::Dispatcher::shared();
    // ownPid_ must be set before the first task is posted, as tasks on the store's thread compare
    // against it to leave out this process.
    ownPid_ = platform::Workspace::shared().ownPid();
    checkQueue_ = dispatcher.concurrent(checkQueueLabel, platform::Qos::userInitiated);
    runLoop_ = dispatcher.thread(storeThreadName, platform::Qos::userInitiated);
    post([this, apps, frontPid, restored, discovers] { startBody(apps, frontPid, restored, discovers); });
    performLater(firstDiscoveryDelay, [this] { discoverOtherSpaces(std::nullopt); });
}

void WindowStore::appLaunched(const AppInfo& info)
{
    post([this, info] {
        if (info.pid != ownPid_ && !apps_.contains(info.pid))
            watch(info);
        publish();
    });
    performLater(launchDiscoveryDelay, [this, pid = info.pid] { discoverOtherSpaces(pid); });
}

void WindowStore::appTerminated(pid_t pid)
{
    post([this, pid] {
        // Taking the entry out of the map also ends a waiting attach retry, which checks that the
        // map still holds its entry.
        if (std::shared_ptr<AppEntry> entry = apps_.take(pid)) {
            entry->observer.reset();
            const auto records = windows_.values();
            for (const WindowRecord& record : records)
                if (record.pid == pid)
                    removeWindow(record.id);
        }
        publish();
    });
}

void WindowStore::appActivated(pid_t pid)
{
    post([this, pid] {
        frontPid_ = pid;
        bumpFocusedWindow(pid);
        publish();
    });
}

void WindowStore::appHidden(pid_t pid, bool hidden)
{
    post([this, pid, hidden] {
        // Only the flag changes; the windows keep their records and places, so they need no new
        // scan when the application is shown again.
        if (auto entry = apps_.value(pid))
            entry->hidden = hidden;
        publish();
    });
}

void WindowStore::rescanAll()
{
    post([this] {
        for (pid_t pid : apps_.keys())
            scanWindows(pid);
        publish();
        discoverOtherSpaces(std::nullopt);
    });
}

void WindowStore::stop()
{
    if (runLoop_)
        runLoop_->sync([this] { apps_.clear(); });
}

void WindowStore::noteActivated(uint32_t windowID)
{
    post([this, windowID] {
        // Until the deadline bump() ignores other windows of the same process, so focus notices
        // arriving while the application comes forward do not displace the chosen one. It is set
        // before bump(), replacing an older choice that could block this one.
        if (windows_.contains(windowID))
            pendingActivation_ = PendingActivation{windowID, windows_[windowID].pid, now() + pendingActivationTime};
        bump(windowID);
        publish();
    });
}

// ---- start ----

void WindowStore::startBody(const QList<AppInfo>& apps, pid_t frontPid, const RecencyOrder& restored, bool discovers)
{
    restored_ = restored;
    // Set before the applications are watched, since watching scans their windows and addWindow()
    // looks up saved ranks only until this time.
    restoreUntil_ = now() + restoreWindow;
    discoversOtherSpaces_ = discovers;
    frontPid_ = frontPid;
    for (const AppInfo& info : apps)
        if (info.pid != ownPid_ && !apps_.contains(info.pid))
            watch(info);
    // Sorted once the first scans have filled the order; the focused window is bumped afterwards,
    // or the sort could move it back.
    seedOrderFromScreen();
    bumpFocusedWindow(frontPid_);
    publish();
    Log::notice(Log::Category::windows,
                watchingFormat.arg(apps_.size()).arg(windows_.size()).arg(restoredRanks_.size()));
}

void WindowStore::seedOrderFromScreen()
{
    constexpr int unranked = std::numeric_limits<int>::max();
    QHash<uint32_t, int> screenIndex;
    // A window number listed twice keeps its first, frontmost index.
    if (auto order = WindowServer::onScreenOrder())
        for (int i = 0; i < order->size(); ++i)
            screenIndex.insert(order->at(i), screenIndex.value(order->at(i), i));
    // Saved ranks come first, then the screen order: A with rank 3 precedes B at screen index 0
    // and C at index 1, neither ranked. The sort is stable, so windows with neither keep the order
    // they had.
    std::stable_sort(mru_.begin(), mru_.end(), [&](uint32_t a, uint32_t b) {
        return std::pair(restoredRanks_.value(a, unranked), screenIndex.value(a, unranked))
               < std::pair(restoredRanks_.value(b, unranked), screenIndex.value(b, unranked));
    });
}

// ---- applications and observers ----

void WindowStore::watch(const AppInfo& info)
{
    auto entry = std::make_shared<AppEntry>();
    entry->info = info;
    entry->element = AX::app(info.pid);
    entry->hidden = info.hidden;
    // Inserted before attaching, because scanWindows() and addWindow() look the entry up in apps_.
    apps_.insert(info.pid, entry);
    attachObserver(entry);
}

void WindowStore::attachObserver(const std::shared_ptr<AppEntry>& entry)
{
    ++entry->attachAttempts;
    const pid_t pid = entry->info.pid;
    platform::ObserverCreation creation =
        accessibility().createObserver(pid, [this, pid](const Element& element, const QString& name,
                                                        std::optional<uint64_t> refcon) {
            handleNotification(element, name, refcon, pid);
        });
    if (creation.error != AXError::success || !creation.observer) {
        Log::error(Log::Category::windows,
                   observerNotCreatedFormat.arg(applicationLogName(entry->info.bundleID, pid), logName(creation.error)));
        return;
    }
    // One accepted notification is enough to keep the observer, and one that is already registered
    // counts as accepted.
    bool accepted = false;
    for (const QString& name : appNotifications) {
        const AXError result = creation.observer->add(entry->element, name, std::nullopt);
        accepted |= result == AXError::success || result == AXError::notificationAlreadyRegistered;
    }
    if (accepted) {
        creation.observer->schedule(runLoop_);
        entry->observer = std::move(creation.observer);
        // Windows met before the observer was accepted still need their own notices.
        for (const WindowRecord& record : std::as_const(windows_))
            if (record.pid == pid)
                registerWindowNotifications(*entry, record);
        // Scanned only once entry->observer is set, so that addWindow() registers the notices of
        // newly found windows itself; the loop above has served the known ones.
        scanWindows(pid);
        return;
    }
    // After the last retry the windows are read once without an observer, so the application can
    // still appear in the list.
    if (entry->attachAttempts > maximumAttachRetries) {
        Log::notice(Log::Category::windows,
                    neverAcceptedFormat.arg(applicationLogName(entry->info.bundleID, pid)));
        scanWindows(pid);
        return;
    }
    std::weak_ptr<AppEntry> weak = entry;
    // The wait grows with the attempts: one step after the first, two steps after the second.
    performLater(attachRetryStep * entry->attachAttempts, [this, weak] {
        auto retried = weak.lock();
        // Comparing with the map also catches a process number that has been reused for a new
        // entry.
        if (!retried || apps_.value(retried->info.pid) != retried)
            return;
        attachObserver(retried);
        publish();
    });
}

void WindowStore::registerWindowNotifications(const AppEntry& entry, const WindowRecord& record)
{
    // The window number travels as the refcon, because a destroyed element can no longer be asked
    // for it.
    for (const QString& name : windowNotifications)
        entry.observer->add(record.element, name, record.id);
}

// ---- windows ----

std::optional<uint32_t> WindowStore::addWindow(const Element& element, pid_t pid)
{
    if (pid == ownPid_)
        return std::nullopt;
    const auto id = AX::windowID(element);
    if (!id)
        return std::nullopt;
    // A known window returns here without further accessibility requests; its title and minimized
    // state are left as recorded.
    if (windows_.contains(*id))
        return id;
    if (!AX::isStandardWindow(element))
        return std::nullopt;
    WindowRecord record;
    record.id = *id;
    record.pid = pid;
    record.element = element;
    record.title = AX::string(element, titleAttribute).value_or(QString());
    record.minimized = AX::boolean(element, minimizedAttribute).value_or(false);
    windows_.insert(*id, record);
    const auto entry = apps_.value(pid);
    if (entry && now() < restoreUntil_)
        if (auto rank = restored_.rank(*id, pid, entry->info.bundleID, entry->info.launchTime, record.title))
            restoredRanks_.insert(*id, *rank);
    // The rank must be stored first, because insertIntoOrder() reads it from restoredRanks_.
    insertIntoOrder(*id);
    // Without an observer yet, attachObserver() registers these when one is accepted.
    if (entry && entry->observer)
        registerWindowNotifications(*entry, record);
    return id;
}

void WindowStore::insertIntoOrder(uint32_t id)
{
    const auto rank = restoredRanks_.constFind(id);
    if (rank == restoredRanks_.constEnd()) {
        mru_.append(id);
        return;
    }
    // Windows used since the start stay ahead of any restored position.
    qsizetype index = 0;
    while (index < mru_.size() && liveBumps_.contains(mru_[index]))
        ++index;
    // Passes only lower ranks. With the order L, A, B, X, where L was just used, A and B have
    // ranks 2 and 7 and X has none, a window of rank 5 lands between A and B.
    while (index < mru_.size()) {
        const auto other = restoredRanks_.constFind(mru_[index]);
        if (other == restoredRanks_.constEnd() || *other >= *rank)
            break;
        ++index;
    }
    mru_.insert(index, id);
}

void WindowStore::removeWindow(uint32_t id)
{
    if (!windows_.remove(id))
        return;
    restoredRanks_.remove(id);
    mru_.removeAll(id);
}

void WindowStore::scanWindows(pid_t pid)
{
    const auto entry = apps_.value(pid);
    if (!entry)
        return;
    QSet<uint32_t> met;
    for (const Element& element : AX::elements(entry->element, windowsAttribute)) {
        if (auto id = addWindow(element, pid)) {
            windows_[*id].offSpace = false;
            met.insert(*id);
        }
    }
    const auto records = windows_.values();
    // Absence from the list is no proof that a window is gone, since windows on other Spaces may
    // be left out; only a dead element removes the record. The loop runs over a copy because
    // removeWindow() changes windows_.
    for (const WindowRecord& record : records)
        if (record.pid == pid && !met.contains(record.id) && !AX::isAlive(record.element))
            removeWindow(record.id);
}

void WindowStore::bump(uint32_t id)
{
    if (!windows_.contains(id))
        return;
    // The chosen window itself and windows of other processes still pass; a lapsed choice is
    // cleared here.
    if (pendingActivation_) {
        if (now() > pendingActivation_->until)
            pendingActivation_.reset();
        else if (windows_[id].pid == pendingActivation_->pid && id != pendingActivation_->id)
            return;
    }
    mru_.removeAll(id);
    mru_.prepend(id);
    // Remembered only while ranks are still being restored, when insertIntoOrder() must not place
    // a saved window ahead of this one.
    if (now() < restoreUntil_)
        liveBumps_.insert(id);
}

void WindowStore::markSeen(uint32_t id)
{
    // The identifier must be known, as operator[] would create an empty record; the callers here
    // pass one that addWindow() returned.
    WindowRecord& record = windows_[id];
    record.offSpace = false;
    record.minimized = false;
}

void WindowStore::bumpFocusedWindow(pid_t pid)
{
    const auto entry = apps_.value(pid);
    if (!entry)
        return;
    if (auto focused = AX::element(entry->element, focusedWindowAttribute)) {
        // A focused element that addWindow() turns down, such as one that is not a standard
        // window, leaves the order alone.
        if (auto id = addWindow(*focused, pid)) {
            markSeen(*id);
            bump(*id);
        }
    }
}

void WindowStore::handleNotification(const Element& element, const QString& name, std::optional<uint64_t> refcon,
                                     pid_t observerPid)
{
    const std::optional<uint32_t> id = refcon ? std::optional(static_cast<uint32_t>(*refcon)) : std::nullopt;
    // Some applications report no process for a new window; it is the observed one.
    auto processOf = [&] {
        const pid_t pid = AX::pid(element);
        return pid != 0 ? pid : observerPid;
    };
    if (name == windowCreated) {
        addWindow(element, processOf());
    } else if (name == elementDestroyed) {
        if (id)
            removeWindow(*id);
    } else if (name == titleChanged) {
        if (id) {
            auto title = AX::string(element, titleAttribute);
            // A late notice for a removed window must not create a record, and an unreadable title
            // keeps the old one.
            if (title && windows_.contains(*id))
                windows_[*id].title = *title;
        }
    } else if (name == windowMiniaturized || name == windowDeminiaturized) {
        if (id && windows_.contains(*id))
            windows_[*id].minimized = name == windowMiniaturized;
    } else if (name == focusedWindowChanged || name == mainWindowChanged) {
        const pid_t pid = processOf();
        if (auto added = addWindow(element, pid)) {
            markSeen(*added);
            // A background application may change its own focused window without moving it ahead
            // of what the user is using.
            if (pid == frontPid_)
                bump(*added);
        }
    } else {
        return;
    }
    publish();
}

// ---- publication ----

void WindowStore::publish()
{
    // Changes made before the delivery runs share it: three calls in one task give one list.
    if (publishScheduled_)
        return;
    publishScheduled_ = true;
    post([this] { deliverPublication(); });
}

void WindowStore::deliverPublication()
{
    publishScheduled_ = false;
    // The list is built here on the store's thread, when the capture is evaluated; the main queue
    // receives a finished copy.
    platform::Dispatcher::shared().main().async([this, items = visibleItems()] {
        if (onChange)
            onChange(items);
    });
}

std::optional<QList<WindowItem>> WindowStore::currentList(pid_t frontPid, platform::Seconds wait)
{
    if (!runLoop_)
        return std::nullopt;
    // Shared with the store's thread, which may still answer after the caller gave up.
    struct Answer {
        std::unique_ptr<platform::Semaphore> ready;
        QList<WindowItem> items;
    };
    auto answer = std::make_shared<Answer>(Answer{platform::Dispatcher::shared().semaphore(0), {}});
    post([this, answer, frontPid] {
        // The window the user chose moments ago keeps the front its activation is taking.
        if (!pendingActivation_ || now() > pendingActivation_->until) {
            frontPid_ = frontPid;
            bumpFocusedWindow(frontPid);
        }
        answer->items = visibleItems();
        answer->ready->signal();
    });
    // The store's thread must not call this, as the posted task could not run while it waits. The
    // items are filled in before the signal, so after a successful wait they are complete.
    if (!answer->ready->wait(wait))
        return std::nullopt;
    return answer->items;
}

QList<WindowItem> WindowStore::visibleItems() const
{
    QList<WindowItem> items;
    items.reserve(mru_.size());
    for (uint32_t id : std::as_const(mru_)) {
        const auto record = windows_.constFind(id);
        // Minimized windows and windows of hidden applications are left out here but stay in mru_,
        // and so keep their places.
        if (record == windows_.constEnd() || record->minimized)
            continue;
        const auto entry = apps_.constFind(record->pid);
        // Windows on other Spaces are listed only when start() was told to look for them.
        if (entry == apps_.constEnd() || (*entry)->hidden || (record->offSpace && !discoversOtherSpaces_))
            continue;
        WindowItem& item = items.emplaceBack();
        item.id = id;
        item.pid = record->pid;
        item.title = record->title;
        item.appName = (*entry)->info.name;
        item.bundleID = (*entry)->info.bundleID;
        item.element = record->element;
        item.isOffSpace = record->offSpace;
    }
    return items;
}
