/*
 * Keeps one accessibility observer per watched browser window and turns its notices into a single
 * delayed call of that window's handler. watch stores the handler and queues registerTabs, which
 * brings the registrations into line with the given tabs; a notice then travels from the observer
 * thread to changed on the main queue, which restarts the debounce. The entries belong to the
 * observer thread and are reached only by work queued there. The handlers and scheduled items have
 * no lock, so watch and forget must be called on the main thread, where changed uses them.
 */
#include "browser/AccessibilityTabObserver.h"

#include "browser/BrowserTabSupport.h"

#include <QSet>

namespace {

using platform::AXError;
using platform::Element;

platform::Queue& mainQueue() { return platform::Dispatcher::shared().main(); }

// Registrations the application reports as present already, or as not offered, count as done.
bool isSettled(AXError result)
{
    return result == AXError::success || result == AXError::notificationAlreadyRegistered
        || result == AXError::notificationUnsupported;
}

} // namespace

// self_ is a shared cell holding this; callbacks keep weak pointers to it, so their lock fails
// once the object is gone.
AccessibilityTabObserver::AccessibilityTabObserver()
    : thread_(platform::Dispatcher::shared().thread(threadLabel, platform::Qos::utility)),
      state_(std::make_shared<ThreadState>()),
      self_(std::make_shared<AccessibilityTabObserver*>(this))
{
}

AccessibilityTabObserver::~AccessibilityTabObserver()
{
    for (const platform::WorkItem& item : std::as_const(scheduled_))
        item.cancel();
    // The observers go on the observer thread, where they were made.
    thread_->async([state = state_] { state->entries.clear(); });
}

void AccessibilityTabObserver::watch(const WindowItem& row, const QList<BrowserNavigationTarget>& targets,
                                     std::function<void()> onChange)
{
    if (!BrowserTabSupport::supports(row.bundleID))
        return;
    handlers_.insert(row.id, std::move(onChange));
    QList<Element> tabs;
    for (const BrowserNavigationTarget& target : targets) {
        if (target.kind == BrowserNavigationTarget::Kind::tab)
            tabs.append(target.element);
    }
    // The task owns the thread and the state but refers to the object weakly, so it can still run
    // after the object is destroyed.
    thread_->async([thread = thread_, state = state_, row, tabs, self = std::weak_ptr(self_)] {
        registerTabs(thread, *state, row, tabs, self);
    });
}

void AccessibilityTabObserver::forget(uint32_t window)
{
    handlers_.remove(window);
    if (const auto item = scheduled_.constFind(window); item != scheduled_.constEnd()) {
        item->cancel();
        scheduled_.erase(item);
    }
    thread_->async([state = state_, window] { remove(*state, window); });
}

void AccessibilityTabObserver::registerTabs(const std::shared_ptr<platform::RunLoopThread>& thread, ThreadState& state,
                                            const WindowItem& row, const QList<Element>& tabs,
                                            const std::weak_ptr<AccessibilityTabObserver*>& self)
{
    const uint32_t window = row.id;
    // A window number can return for another process or element. The old observer is bound to the
    // old pid, so the entry is torn down and built anew; otherwise only the tabs are compared.
    if (const auto known = state.entries.value(window); known && (known->pid != row.pid || !(known->window == row.element)))
        remove(state, window);
    std::shared_ptr<Entry> entry = state.entries.value(window);
    if (!entry) {
        platform::ObserverCreation creation = platform::Accessibility::shared().createObserver(
            row.pid, [self](const Element&, const QString&, std::optional<uint64_t> refcon) {
                const uint32_t changedWindow = uint32_t(refcon.value_or(0));
                // The window number travels as the refcon, and 0 stands for a missing one.
                if (changedWindow == 0)
                    return;
                mainQueue().async([self, changedWindow] {
                    if (const auto alive = self.lock())
                        (*alive)->changed(changedWindow);
                });
            });
        // Nothing is stored on failure, so the next watch tries to create the observer again.
        if (creation.error != AXError::success || !creation.observer)
            return;
        entry = std::make_shared<Entry>();
        entry->pid = row.pid;
        entry->observer = std::move(creation.observer);
        entry->window = row.element;
        state.entries.insert(window, entry);
        entry->observer->schedule(thread);
        entry->observer->add(row.element, selectionChanged, window);
    }
    // With A and B registered and B and C wanted, A is removed, B stays untouched and C is added.
    const QSet<Element> wanted(tabs.begin(), tabs.end());
    const QSet<Element> registered(entry->tabs.begin(), entry->tabs.end());
    QList<Element> kept;
    for (const Element& tab : std::as_const(entry->tabs)) {
        if (wanted.contains(tab))
            kept.append(tab);
        else
            entry->observer->remove(tab, valueChanged);
    }
    for (const Element& tab : tabs) {
        if (registered.contains(tab))
            continue;
        // A tab whose registration failed otherwise is tried again at the next watch.
        if (isSettled(entry->observer->add(tab, valueChanged, window)))
            kept.append(tab);
    }
    entry->tabs = kept;
}

void AccessibilityTabObserver::remove(ThreadState& state, uint32_t window)
{
    const std::shared_ptr<Entry> entry = state.entries.take(window);
    if (!entry)
        return;
    entry->observer->unschedule();
    entry->observer->remove(entry->window, selectionChanged);
    for (const Element& tab : std::as_const(entry->tabs))
        entry->observer->remove(tab, valueChanged);
}

void AccessibilityTabObserver::changed(uint32_t window)
{
    // With the delay of 0.04 seconds, notices at 0, 30 and 50 ms lead to one call at about 90 ms.
    if (const auto pending = scheduled_.constFind(window); pending != scheduled_.constEnd())
        pending->cancel();
    // One call for a burst of notices, once the window has been quiet for the debounce.
    scheduled_.insert(window, mainQueue().asyncAfter(debounce, [self = std::weak_ptr(self_), window] {
        const auto alive = self.lock();
        if (!alive)
            return;
        AccessibilityTabObserver& observer = **alive;
        // The finished item goes first and the handler is called through a copy, so a handler may
        // itself call watch or forget for this window.
        observer.scheduled_.remove(window);
        if (const auto handler = observer.handlers_.value(window))
            handler();
    }));
}
