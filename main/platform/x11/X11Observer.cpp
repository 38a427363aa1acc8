/*
 * Delivers accessibility notifications for one process to a callback on a chosen run loop thread.
 * Registrations live in a shared state that two followers read: one compares successive looks at
 * the process's windows, the other translates AT-SPI events. Both end in deliver, which picks the
 * matching registrations and queues a task for each. Registrations may be added before or after
 * scheduling and outlast unscheduling, but nothing is delivered unless the observer is scheduled.
 */
#include "platform/x11/X11Observer.h"

#include "platform/x11/AXNames.h"
#include "platform/x11/AccessibilityBus.h"
#include "platform/x11/ClientInfo.h"
#include "platform/x11/FrameJoin.h"
#include "platform/x11/ThreadConnection.h"
#include "platform/x11/WindowElement.h"
#include "platform/x11/atspi/AtspiElement.h"
#include "platform/x11/atspi/AtspiReader.h"
#include "platform/x11/atspi/AtspiRoles.h"

namespace platform::x11 {

namespace {

using atspi::AtspiElement;
using atspi::AtspiEvent;
using atspi::ObjectRef;

const QSet<QString>& supportedNotifications()
{
    static const QSet<QString> names{AXNames::windowCreated,    AXNames::focusedWindowChanged,
                                     AXNames::mainWindowChanged, AXNames::elementDestroyed,
                                     AXNames::titleChanged,      AXNames::windowMiniaturized,
                                     AXNames::windowDeminiaturized, AXNames::valueChanged,
                                     AXNames::selectedChildrenChanged};
    return names;
}

// An element that is neither a window-level nor an AT-SPI one gives 0, which add then refuses for
// an observer of a real process.
pid_t pidOf(const Element& element)
{
    if (const auto* window = element.as<WindowElement>())
        return window->pid();
    if (const auto* inside = element.as<AtspiElement>())
        return inside->pid();
    return 0;
}

// How far up from an element its frame is looked for.
constexpr int kDeepestElement = 40;

} // namespace

X11Observer::X11Observer(pid_t pid, ObserverCallback callback) : pid_(pid), shared_(std::make_shared<Shared>())
{
    shared_->callback = std::move(callback);
}

X11Observer::~X11Observer()
{
    unschedule();
}

AXError X11Observer::add(const Element& element, const QString& notification, std::optional<uint64_t> refcon)
{
    if (pidOf(element) != pid_)
        return AXError::illegalArgument;
    if (!supportedNotifications().contains(notification))
        return AXError::notificationUnsupported;
    std::lock_guard lock(shared_->mutex);
    // The pair of element and notification is the key; adding it again with another refcon is
    // refused and leaves the first refcon in place.
    for (const Registration& r : shared_->registrations) {
        if (r.element == element && r.notification == notification)
            return AXError::notificationAlreadyRegistered;
    }
    shared_->registrations.append({element, notification, refcon});
    return AXError::success;
}

AXError X11Observer::remove(const Element& element, const QString& notification)
{
    std::lock_guard lock(shared_->mutex);
    const qsizetype removed = shared_->registrations.removeIf(
        [&](const Registration& r) { return r.element == element && r.notification == notification; });
    return removed ? AXError::success : AXError::notificationNotRegistered;
}

// What one observer saw of its process's windows, and the thread its notifications go to.
class X11Observer::Follower final : public X11ObserverHub::Follower {
public:
    Follower(pid_t pid, std::shared_ptr<Shared> shared, std::shared_ptr<RunLoopThread> thread)
        : X11ObserverHub::Follower(pid), shared_(std::move(shared)), thread_(std::move(thread))
    {
    }

    // Compares the new look with the kept one. With window 5 shown before, and now 5 hidden and 9
    // shown, 5 is announced as miniaturized and 9 as created; if 5 is missing from the next look,
    // it is announced as destroyed.
    void looked(const X11ObserverHub::Desktop& desktop, bool announce) override
    {
        const QHash<xcb_window_t, bool> hidden = desktop.windows.value(pid);
        // A dialog in front stands for the window it belongs to.
        const xcb_window_t owner = transientOwner(desktop.active, desktop.transientFor.value(pid));
        // An active window of another process counts as none, since only this process's windows
        // are in the table.
        const xcb_window_t active = hidden.contains(owner) ? owner : XCB_WINDOW_NONE;
        // Without announce the look only sets the state that later looks are compared with, so
        // windows already there are not reported as new.
        if (announce) {
            for (auto it = hidden.constBegin(); it != hidden.constEnd(); ++it) {
                if (!hidden_.contains(it.key()))
                    notify(it.key(), AXNames::windowCreated);
                else if (hidden_.value(it.key()) != it.value())
                    notify(it.key(), it.value() ? AXNames::windowMiniaturized : AXNames::windowDeminiaturized);
            }
            for (auto it = hidden_.constBegin(); it != hidden_.constEnd(); ++it) {
                if (!hidden.contains(it.key()))
                    notify(it.key(), AXNames::elementDestroyed);
            }
            // Losing the front sends nothing but is remembered below as none, so coming back to
            // the same window is announced again.
            if (active != XCB_WINDOW_NONE && active != active_) {
                notify(active, AXNames::focusedWindowChanged);
                notify(active, AXNames::mainWindowChanged);
            }
        }
        hidden_ = hidden;
        active_ = active;
    }

    void titleChanged(xcb_window_t window) override
    {
        // Windows not yet recorded by a look are left out; this also drops the titles of other
        // processes' windows.
        if (hidden_.contains(window))
            notify(window, AXNames::titleChanged);
    }

private:
    void notify(xcb_window_t window, const QString& notification)
    {
        const Element element = WindowElement::window(pid, window);
        const Element application = WindowElement::application(pid);
        // A registration on the application hears of each of its windows, yet the callback is
        // given the window concerned, not the application.
        deliver(shared_, thread_, element, notification,
                [&](const Element& registered) { return registered == element || registered == application; });
    }

    std::shared_ptr<Shared> shared_;
    std::shared_ptr<RunLoopThread> thread_;
    // The process's windows when last looked at, and whether each was hidden.
    QHash<xcb_window_t, bool> hidden_;
    xcb_window_t active_ = XCB_WINDOW_NONE;
};

// What one observer hears of the AT-SPI events of its process's elements.
class X11Observer::AtspiFollower final : public atspi::AtspiEventHub::Follower {
public:
    AtspiFollower(pid_t pid, std::shared_ptr<Shared> shared, std::shared_ptr<RunLoopThread> thread)
        : atspi::AtspiEventHub::Follower(pid), shared_(std::move(shared)), thread_(std::move(thread))
    {
    }

    void heard(const AtspiEvent& event) override
    {
        // The event does not say which window the source lies in, so the element is made without
        // one.
        const Element source = AtspiElement::make(event.source, pid, XCB_WINDOW_NONE);
        const auto itself = [&](const Element& registered) { return registered == source; };
        switch (event.kind) {
        case AtspiEvent::Kind::selectedStateChanged:
            deliver(shared_, thread_, source, AXNames::valueChanged, itself);
            break;
        case AtspiEvent::Kind::nameChanged:
            deliver(shared_, thread_, source, AXNames::titleChanged, itself);
            break;
        case AtspiEvent::Kind::defunct:
            deliver(shared_, thread_, source, AXNames::elementDestroyed, itself);
            break;
        // The event comes from the parent, but the element that went is the child, so the child is
        // both matched and handed over.
        case AtspiEvent::Kind::childRemoved: {
            const Element child = AtspiElement::make(event.child, pid, XCB_WINDOW_NONE);
            deliver(shared_, thread_, child, AXNames::elementDestroyed,
                    [&](const Element& registered) { return registered == child; });
            break;
        }
        // Selection changes are matched more widely than the other kinds: a registration on the
        // window or the application hears them too, with the source as the element.
        case AtspiEvent::Kind::selectionChanged:
            deliver(shared_, thread_, source, AXNames::selectedChildrenChanged,
                    [&](const Element& registered) { return contains(registered, source); });
            break;
        }
    }

private:
    // Whether the registered element is the source, its application, or the window it lies in.
    bool contains(const Element& registered, const Element& source)
    {
        if (registered == source)
            return true;
        const auto* window = registered.as<WindowElement>();
        if (!window)
            return false;
        // No process check is needed here, since add took only elements of the observer's own
        // process.
        if (window->kind() == WindowElement::Kind::application)
            return true;
        if (window->kind() != WindowElement::Kind::window)
            return false;
        Connection* c = ThreadConnection::get();
        if (!c)
            return false;
        // The X window and the AT-SPI source have nothing in common to compare directly, so both
        // are traced to a frame and the frames compared. An unanswered lookup counts as not
        // contained.
        const std::optional<ObjectRef> frame = FrameJoin::frameOf(*c, window->window(), AccessibilityBus::timeoutMs);
        return frame && frameOf(*source.as<AtspiElement>()) == *frame;
    }

    // The frame an element lies in, found once per element by going up its parents.
    ObjectRef frameOf(const AtspiElement& element)
    {
        // A known element costs no call to the application; otherwise each step up takes up to
        // two, one for the role and one for the parent.
        if (auto known = frames_.constFind(element.object().path); known != frames_.constEnd())
            return *known;
        ObjectRef up = element.object();
        // The limit ends the climb even if an application's parents form a loop. The element
        // itself is tried first, so a frame is its own answer.
        for (int depth = 0; depth < kDeepestElement && !up.isNull(); ++depth) {
            const AtspiElement at(up, pid, XCB_WINDOW_NONE);
            const std::optional<int> role = atspi::AtspiReader::role(at, AccessibilityBus::timeoutMs);
            // A failure is not remembered, so the next selection change of the same element tries
            // again.
            if (!role)
                return {};
            if (atspi::AtspiRole::isWindow(*role)) {
                // Stored under the path of the element the climb began at, not under those passed
                // on the way.
                frames_.insert(element.object().path, up);
                return up;
            }
            const atspi::CallResult parent = atspi::AtspiBus::property(up, atspi::AtspiBus::accessible,
                                                                       QStringLiteral("Parent"), AccessibilityBus::timeoutMs);
            // An unanswered parent becomes a null reference, which ends the loop and gives the
            // null result below.
            up = parent.ok() ? atspi::AtspiBus::objectOf(parent.first()) : ObjectRef{};
        }
        return {};
    }

    std::shared_ptr<Shared> shared_;
    std::shared_ptr<RunLoopThread> thread_;
    // The frames of the elements whose selection changed before (one process: paths suffice).
    QHash<QString, ObjectRef> frames_;
};

void X11Observer::deliver(const std::shared_ptr<Shared>& shared, const std::shared_ptr<RunLoopThread>& thread,
                          const Element& element, const QString& notification,
                          const std::function<bool(const Element& registered)>& matches)
{
    QList<Registration> matching;
    {
        // The test runs with the mutex held, so it must not call add or remove, which take the
        // same mutex. The callback is not run here, so it is free to do so.
        std::lock_guard lock(shared->mutex);
        for (const Registration& r : shared->registrations) {
            // The name is compared first, because the test may have to ask the application and is
            // needed only for registrations of this notification.
            if (r.notification == notification && matches(r.element))
                matching.append(r);
        }
    }
    if (matching.isEmpty() || !thread)
        return;
    // Queued tasks hold the shared state weakly, so they do not keep a destroyed observer's
    // callback alive.
    std::weak_ptr<Shared> weak = shared;
    for (const Registration& r : matching) {
        // The refcon is copied into the task, so the task does not depend on the registration list
        // any more.
        thread->async([weak, element, notification, refcon = r.refcon] {
            // Tested when the task runs, not when it is queued, so notifications still waiting
            // when the observer is unscheduled are dropped.
            if (auto alive = weak.lock(); alive && alive->scheduled)
                alive->callback(element, notification, refcon);
        });
    }
}

void X11Observer::schedule(const std::shared_ptr<RunLoopThread>& thread)
{
    // Scheduling again replaces the old followers, so no event is delivered twice or to the former
    // thread.
    unschedule();
    // Set before the hubs are followed, so that a notification arising as soon as a follower is in
    // place is not dropped.
    shared_->scheduled = true;
    follower_ = std::make_shared<Follower>(pid_, shared_, thread);
    hub_ = X11ObserverHub::follow(follower_);
    atspiFollower_ = std::make_shared<AtspiFollower>(pid_, shared_, thread);
    atspiHub_ = atspi::AtspiEventHub::follow(atspiFollower_);
}

void X11Observer::unschedule()
{
    // Cleared first, so tasks already queued fall silent before the followers are taken out.
    shared_->scheduled = false;
    // The hubs are tested because this also runs for an observer that was never scheduled, from
    // the destructor and from schedule.
    if (hub_)
        hub_->remove(follower_);
    if (atspiHub_)
        atspiHub_->remove(atspiFollower_);
    // The pointers are let go only now, since the removals above need both the hub and its
    // follower.
    hub_.reset();
    follower_.reset();
    atspiHub_.reset();
    atspiFollower_.reset();
}

} // namespace platform::x11
