#include "platform/x11/X11ObserverHub.h"

#include "platform/x11/ClientReader.h"

#include <mutex>

#include <algorithm>

namespace platform::x11 {

namespace {

// The hub of the display last followed.
std::mutex currentLock;
std::weak_ptr<X11ObserverHub> current;

} // namespace

QHash<xcb_window_t, pid_t> X11ObserverHub::knownProcesses()
{
    std::shared_ptr<X11ObserverHub> hub;
    {
        std::lock_guard guard(currentLock);
        hub = current.lock();
    }
    if (!hub || hub->display_ != qgetenv("DISPLAY"))
        return {};
    std::lock_guard guard(hub->knownLock_);
    return hub->known_;
}

std::shared_ptr<X11ObserverHub> X11ObserverHub::follow(const std::shared_ptr<Follower>& follower)
{
    std::lock_guard guard(currentLock);
    const QByteArray display = qgetenv("DISPLAY");
    // A display's name may be taken by a new server after the last one went away: the hub
    // still connected to the old one cannot take anyone on, and is replaced.
    if (auto hub = current.lock(); hub && hub->display_ == display && hub->add(follower))
        return hub;
    auto hub = start(display);
    if (!hub || !hub->add(follower))
        return nullptr;
    current = hub;
    return hub;
}

std::shared_ptr<X11ObserverHub> X11ObserverHub::start(const QByteArray& display)
{
    std::shared_ptr<X11ObserverHub> hub(new X11ObserverHub(display));
    X11ObserverHub* h = hub.get();
    hub->pump_ = EventPump::start(
        [h](Connection& c) {
            WindowEvents::watchRoot(c);
            h->look(c, {});
        },
        [h](Connection& c, const QList<WindowEvent>& events) {
            const bool changed = std::any_of(events.begin(), events.end(), [](const WindowEvent& event) {
                return event.kind != WindowEvent::Kind::titleChanged;
            });
            if (changed && h->look(c, h->followedProcesses()))
                h->tell();
            for (const WindowEvent& event : events) {
                if (event.kind != WindowEvent::Kind::titleChanged)
                    continue;
                for (const auto& follower : std::as_const(h->followers_))
                    follower->titleChanged(event.window);
            }
        });
    return hub->pump_ ? hub : nullptr;
}

bool X11ObserverHub::add(const std::shared_ptr<Follower>& follower)
{
    bool added = false;
    pump_->sync([&](Connection& c) {
        followers_.append(follower);
        // The others' windows were read at the last look, and every change to them since
        // brings a look of its own: only the newcomer's are read now.
        added = look(c, {follower->pid});
        if (!added) {
            followers_.removeLast();
            return;
        }
        // The others hear of whatever changed since their last look.
        tell(follower.get());
    });
    return added;
}

void X11ObserverHub::remove(const std::shared_ptr<Follower>& follower)
{
    // A pump that stopped calls no one any more.
    pump_->sync([&](Connection&) { followers_.removeOne(follower); });
}

QSet<pid_t> X11ObserverHub::followedProcesses() const
{
    QSet<pid_t> followed;
    for (const auto& follower : followers_)
        followed.insert(follower->pid);
    return followed;
}

bool X11ObserverHub::look(Connection& c, const QSet<pid_t>& reread)
{
    const QSet<pid_t> followed = followedProcesses();
    ClientReader reader(c);
    const QList<xcb_window_t> listed = reader.clientList().value.value_or(QList<xcb_window_t>{});
    // Only windows whose process is not known yet, and those of the processes to read again,
    // are read; the other followed windows keep what the last look found.
    Desktop now;
    QList<xcb_window_t> unsettled;
    QSet<xcb_window_t> watched;
    for (xcb_window_t window : listed) {
        const auto known = desktop_.pids.constFind(window);
        const bool settled = known != desktop_.pids.constEnd() && !reread.contains(*known);
        if (settled && !followed.contains(*known)) {
            now.pids.insert(window, *known);
            continue;
        }
        const auto kept = settled ? desktop_.windows.constFind(*known) : desktop_.windows.constEnd();
        if (kept == desktop_.windows.constEnd() || !kept->contains(window)) {
            unsettled.append(window);
            continue;
        }
        now.pids.insert(window, *known);
        now.windows[*known].insert(window, kept->value(window));
        now.transientFor[*known].insert(window, desktop_.transientFor.value(*known).value(window, XCB_WINDOW_NONE));
        watched.insert(window);
    }
    const QList<ClientInfo> clients = reader.describe(unsettled);
    const xcb_window_t active = reader.activeWindow().value.value_or(XCB_WINDOW_NONE);
    for (const ClientInfo& w : clients) {
        if (w.exists && w.pid)
            now.pids.insert(w.window, *w.pid);
        if (!w.exists || !w.pid || !followed.contains(*w.pid))
            continue;
        now.windows[*w.pid].insert(w.window, w.state.hidden);
        now.transientFor[*w.pid].insert(w.window, w.transientFor.value_or(XCB_WINDOW_NONE));
        watched.insert(w.window);
        if (!watched_.contains(w.window))
            WindowEvents::watchClient(c, w.window);
    }
    // Changes made by others after this point must reach us: let the server take the new watches first.
    c.sync();
    // What a gone server answered is no picture of the desktop: every window would seem gone.
    if (c.hasFailed()) {
        std::lock_guard guard(knownLock_);
        known_.clear();
        return false;
    }
    {
        std::lock_guard guard(knownLock_);
        known_ = now.pids;
    }
    now.active = active;
    desktop_ = std::move(now);
    watched_ = std::move(watched);
    return true;
}

void X11ObserverHub::tell(const Follower* fresh) const
{
    for (const auto& follower : followers_)
        follower->looked(desktop_, follower.get() != fresh);
}

} // namespace platform::x11
