// Windows on other Spaces and list validation: the window store's work on its
// concurrent check queue, merged back on the store's thread.

#include "windows/Log.h"
#include "windows/WindowServer.h"
#include "windows/WindowStore.h"

#include <mutex>

namespace {

const QString minimizedAttribute = QStringLiteral("AXMinimized");
const QString windowsAttribute = QStringLiteral("AXWindows");
const QString foundFormat = QStringLiteral("found %1 windows on other Spaces for pid %2");

} // namespace

// What one validation found, gathered by iterations that run at the same time.
struct WindowStore::Validation {
    // Guards the lists and the counter below while iterations append to them. mergeValidation
    // reads them without it, since by then the last iteration has finished and nothing writes any
    // more.
    std::mutex lock;
    QList<uint32_t> gone;
    QList<uint32_t> minimized;
    QList<uint32_t> shown; // read back as not minimized
    QList<std::pair<pid_t, QList<platform::Element>>> windowsByProcess;
    // Iterations still to finish. Whoever brings it to zero posts the merge.
    int remaining = 0;
};

void WindowStore::setDiscoversOtherSpaces(bool discovers)
{
    post([this, discovers] {
        discoversOtherSpaces_ = discovers;
        // Numbers given up on get another chance, and clearing the search times keeps the interval
        // from holding back the discovery below.
        unresolved_.clear();
        lastDiscovery_.clear();
        // Off-Space windows that are already known leave or rejoin the list at once.
        publish();
        discoverOtherSpaces(std::nullopt);
    });
}

// Runs on the store's thread, because it reads and writes the store's maps without a lock. Only
// the search itself leaves that thread; its result is posted back to mergeDiscovery.
void WindowStore::discoverOtherSpaces(std::optional<pid_t> only)
{
    if (!discoversOtherSpaces_)
        return;
    // Whether any window could be wanted is told by the owners alone, which cost the window
    // server far less than the descriptions; usually every window is known already.
    if (const auto existing = WindowServer::existingWindows(); existing && wantedWindows(*existing, only).isEmpty())
        return;
    const auto offScreen = WindowServer::offScreenNormalWindows();
    if (!offScreen)
        return;
    const QHash<pid_t, QSet<uint32_t>> wanted = wantedWindows(*offScreen, only);
    const platform::Seconds started = now();
    for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it) {
        const pid_t owner = it.key();
        // Limits searches per application: with an interval of 2 seconds, one stamped at 8.5
        // blocks another at 10.0 but not at 10.5. A skipped owner is not queued for later; it
        // waits for the next call.
        if (lastDiscovery_.contains(owner) && started - lastDiscovery_.value(owner) < discoveryInterval)
            continue;
        // Stamped before the search is queued, so a call arriving while it still runs does not
        // start a second one.
        lastDiscovery_.insert(owner, started);
        checkQueue_->async([this, owner, numbers = it.value()] {
            AX::RemoteTokenSearch search = AX::windowsByRemoteToken(owner, numbers, discoveryBudget);
            post([this, owner, numbers, search] { mergeDiscovery(owner, numbers, search); });
        });
    }
}

// An owner gets a key only once one of its windows is wanted, so an empty result means there is
// nothing to search for.
QHash<pid_t, QSet<uint32_t>> WindowStore::wantedWindows(const QHash<uint32_t, pid_t>& windows,
                                                       std::optional<pid_t> only) const
{
    QHash<pid_t, QSet<uint32_t>> wanted;
    for (auto it = windows.constBegin(); it != windows.constEnd(); ++it) {
        const uint32_t id = it.key();
        const pid_t owner = it.value();
        const auto entry = apps_.value(owner);
        if (windows_.contains(id) || (only && owner != *only) || !entry || entry->hidden
            || unresolved_.value(owner).contains(id))
            continue;
        wanted[owner].insert(id);
    }
    return wanted;
}

void WindowStore::mergeDiscovery(pid_t owner, const QSet<uint32_t>& wanted, const AX::RemoteTokenSearch& search)
{
    // The application may have gone while the search ran; its windows must not enter the store
    // after that.
    if (!apps_.contains(owner))
        return;
    int added = 0;
    QSet<uint32_t> returned;
    for (const auto& [id, element] : search.found) {
        // Noted before the check for known windows, so one that was added by another route during
        // the search is not mistaken for one that could not be found.
        returned.insert(id);
        if (windows_.contains(id))
            continue;
        if (auto recorded = addWindow(element, owner)) {
            windows_[*recorded].offSpace = true;
            ++added;
        }
    }
    // A search cut short by its deadline did not try every element: what it missed may still be found.
    if (!search.stoppedByDeadline)
        unresolved_[owner].unite(wanted - returned);
    if (added > 0) {
        Log::debug(Log::Category::spaces, foundFormat.arg(added).arg(owner));
        publish();
    }
}

void WindowStore::validate(const QList<WindowItem>& items, const QList<pid_t>& pids)
{
    if (!runLoop_)
        return;
    checkQueue_->async([this, items, pids] {
        auto validation = std::make_shared<Validation>();
        // Set before any iteration is queued, so the count cannot reach zero early. Three items
        // and two processes give 6: one for each, plus one for this block, which lets the merge
        // run even when both lists are empty.
        validation->remaining = int(items.size() + pids.size()) + 1;
        const auto existing = WindowServer::existingWindows();
        checkItems(validation, items, existing);
        readWindowLists(validation, pids);
        finishIteration(validation);
    });
}

void WindowStore::checkItems(const std::shared_ptr<Validation>& validation, const QList<WindowItem>& items,
                             const std::optional<QHash<uint32_t, pid_t>>& existing)
{
    for (const WindowItem& item : items) {
        checkQueue_->async([this, validation, id = item.id, element = item.element, existing] {
            // An unreadable window list tells nothing about which windows are gone.
            const bool listed = !existing || existing->contains(id);
            std::optional<bool> minimized;
            // The tests that need no call to the application come first, so isAlive is asked only
            // about a listed window with a number.
            const bool alive = id != 0 && listed && AX::isAlive(element);
            if (alive)
                minimized = AX::boolean(element, minimizedAttribute);
            {
                std::lock_guard guard(validation->lock);
                // A window counts as gone only if the window list could be read. A live window
                // whose minimized state is unreadable matches neither comparison below, so the
                // store keeps what it knew.
                if (!alive && existing && id != 0)
                    validation->gone.append(id);
                else if (minimized == true)
                    validation->minimized.append(id);
                else if (minimized == false)
                    validation->shown.append(id);
            }
            // Reached on every path, or the count would never run out. The guard's scope has
            // closed by now; finishIteration takes the same mutex, which cannot be locked twice by
            // one thread.
            finishIteration(validation);
        });
    }
}

void WindowStore::readWindowLists(const std::shared_ptr<Validation>& validation, const QList<pid_t>& pids)
{
    for (pid_t pid : pids) {
        checkQueue_->async([this, validation, pid] {
            // Read before taking the lock, so an application slow to answer does not hold up the
            // other iterations.
            QList<platform::Element> elements = AX::elements(AX::app(pid), windowsAttribute);
            {
                std::lock_guard guard(validation->lock);
                validation->windowsByProcess.append({pid, std::move(elements)});
            }
            finishIteration(validation);
        });
    }
}

void WindowStore::finishIteration(const std::shared_ptr<Validation>& validation)
{
    bool last;
    {
        std::lock_guard guard(validation->lock);
        // Decrementing and comparing under one lock lets exactly one iteration see zero, so the
        // merge is posted once.
        last = --validation->remaining == 0;
    }
    if (last)
        post([this, validation] { mergeValidation(*validation); });
}

void WindowStore::mergeValidation(const Validation& validation)
{
    for (uint32_t id : validation.gone)
        removeWindow(id);
    // The lookup matters: a window may have left the store during the checks, and operator[] would
    // create a blank record for it.
    for (uint32_t id : validation.minimized)
        if (windows_.contains(id))
            windows_[id].minimized = true;
    for (uint32_t id : validation.shown)
        if (windows_.contains(id))
            windows_[id].minimized = false;
    for (const auto& [pid, elements] : validation.windowsByProcess) {
        if (!apps_.contains(pid))
            continue;
        // A number returned here loses its off-Space mark, the reverse of mergeDiscovery, because
        // the element came from the application's own window list.
        for (const platform::Element& element : elements)
            if (auto id = addWindow(element, pid))
                windows_[*id].offSpace = false;
    }
    publish();
    // Comes last so that windows just added from the lists count as known and are not searched
    // for.
    discoverOtherSpaces(std::nullopt);
}
