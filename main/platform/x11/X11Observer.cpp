#include "platform/x11/X11Observer.h"

#include "platform/x11/AXNames.h"
#include "platform/x11/WindowElement.h"

namespace platform::x11 {

namespace {
const QSet<QString>& supportedNotifications()
{
    static const QSet<QString> names{AXNames::windowCreated,    AXNames::focusedWindowChanged,
                                     AXNames::mainWindowChanged, AXNames::elementDestroyed,
                                     AXNames::titleChanged,      AXNames::windowMiniaturized,
                                     AXNames::windowDeminiaturized};
    return names;
}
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
    if (!element.as<WindowElement>() || element.as<WindowElement>()->pid() != pid_)
        return AXError::illegalArgument;
    if (!supportedNotifications().contains(notification))
        return AXError::notificationUnsupported;
    std::lock_guard lock(shared_->mutex);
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

    void looked(const X11ObserverHub::Desktop& desktop, bool announce) override
    {
        const QHash<xcb_window_t, bool> hidden = desktop.windows.value(pid);
        const xcb_window_t active = hidden.contains(desktop.active) ? desktop.active : XCB_WINDOW_NONE;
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
        if (hidden_.contains(window))
            notify(window, AXNames::titleChanged);
    }

private:
    void notify(xcb_window_t window, const QString& notification)
    {
        const Element element = WindowElement::window(pid, window);
        const Element application = WindowElement::application(pid);
        QList<Registration> matching;
        {
            std::lock_guard lock(shared_->mutex);
            for (const Registration& r : shared_->registrations) {
                if (r.notification == notification && (r.element == element || r.element == application))
                    matching.append(r);
            }
        }
        if (matching.isEmpty() || !thread_)
            return;
        std::weak_ptr<Shared> weak = shared_;
        for (const Registration& r : matching) {
            thread_->async([weak, element, notification, refcon = r.refcon] {
                if (auto shared = weak.lock(); shared && shared->scheduled)
                    shared->callback(element, notification, refcon);
            });
        }
    }

    std::shared_ptr<Shared> shared_;
    std::shared_ptr<RunLoopThread> thread_;
    // The process's windows when last looked at, and whether each was hidden.
    QHash<xcb_window_t, bool> hidden_;
    xcb_window_t active_ = XCB_WINDOW_NONE;
};

void X11Observer::schedule(const std::shared_ptr<RunLoopThread>& thread)
{
    unschedule();
    shared_->scheduled = true;
    follower_ = std::make_shared<Follower>(pid_, shared_, thread);
    hub_ = X11ObserverHub::follow(follower_);
}

void X11Observer::unschedule()
{
    shared_->scheduled = false;
    if (hub_)
        hub_->remove(follower_);
    hub_.reset();
    follower_.reset();
}

} // namespace platform::x11
