#include "platform/x11/X11Observer.h"

#include "platform/x11/AXNames.h"
#include "platform/x11/ClientReader.h"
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

void X11Observer::schedule(const std::shared_ptr<RunLoopThread>& thread)
{
    unschedule();
    thread_ = thread;
    shared_->scheduled = true;
    auto seen = std::make_shared<Seen>();
    pump_ = EventPump::start(
        [this, seen](Connection& c) {
            WindowEvents::watchRoot(c);
            look(c, *seen, false);
        },
        [this, seen](Connection& c, const WindowEvent& event) {
            if (event.kind == WindowEvent::Kind::titleChanged && seen->windows.contains(event.window))
                notify(event.window, AXNames::titleChanged);
            else if (event.kind != WindowEvent::Kind::titleChanged)
                look(c, *seen, true);
        });
}

void X11Observer::unschedule()
{
    shared_->scheduled = false;
    pump_.reset();
    thread_.reset();
}

void X11Observer::look(Connection& c, Seen& seen, bool announce)
{
    ClientReader reader(c);
    const QList<xcb_window_t> listed = reader.clientList().value.value_or(QList<xcb_window_t>{});
    // Every application has an observer, and each looks on every change of the desktop: only
    // windows whose process is not known yet, and the process's own, are read again.
    Seen now;
    QList<xcb_window_t> unsettled;
    for (xcb_window_t window : listed) {
        const auto known = seen.pids.constFind(window);
        if (known == seen.pids.constEnd() || *known == pid_)
            unsettled.append(window);
        else
            now.pids.insert(window, *known);
    }
    const QList<ClientInfo> clients = reader.describe(unsettled);
    const xcb_window_t active = reader.activeWindow().value.value_or(XCB_WINDOW_NONE);
    for (const ClientInfo& w : clients) {
        if (w.exists && w.pid)
            now.pids.insert(w.window, *w.pid);
        if (!w.exists || w.pid != pid_)
            continue;
        now.windows.insert(w.window);
        now.hidden.insert(w.window, w.state.hidden);
        if (!seen.windows.contains(w.window))
            WindowEvents::watchClient(c, w.window);
    }
    // Changes made by others after this point must reach us: let the server take the new watches first.
    c.sync();
    now.active = now.windows.contains(active) ? active : XCB_WINDOW_NONE;
    if (announce) {
        for (xcb_window_t w : std::as_const(now.windows)) {
            if (!seen.windows.contains(w))
                notify(w, AXNames::windowCreated);
            else if (seen.hidden.value(w) != now.hidden.value(w))
                notify(w, now.hidden.value(w) ? AXNames::windowMiniaturized : AXNames::windowDeminiaturized);
        }
        for (xcb_window_t w : std::as_const(seen.windows)) {
            if (!now.windows.contains(w))
                notify(w, AXNames::elementDestroyed);
        }
        if (now.active != XCB_WINDOW_NONE && now.active != seen.active) {
            notify(now.active, AXNames::focusedWindowChanged);
            notify(now.active, AXNames::mainWindowChanged);
        }
    }
    seen = std::move(now);
}

void X11Observer::notify(xcb_window_t window, const QString& notification)
{
    const Element element = WindowElement::window(pid_, window);
    const Element application = WindowElement::application(pid_);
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

} // namespace platform::x11
