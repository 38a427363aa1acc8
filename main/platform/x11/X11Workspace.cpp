#include "platform/x11/X11Workspace.h"

#include "platform/dispatch/Dispatcher.h"
#include "platform/keytaps/KeyEvent.h"
#include "platform/x11/ClientReader.h"
#include "platform/x11/DesktopExec.h"
#include "platform/x11/KeyCodes.h"
#include "platform/x11/ThemeIcon.h"
#include "platform/x11/ThreadConnection.h"
#include "platform/x11/WindowRequests.h"

#include <QProcess>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <unistd.h>
#include <xcb/xtest.h>

namespace platform::x11 {

namespace {

// Icons are asked for at the size the switcher renders them, in pixels.
constexpr int kIconSide = 256;
// A desktop file claims the addresses of a scheme with this MIME type and the scheme.
const QString kSchemeHandlerPrefix = QStringLiteral("x-scheme-handler/");
// The keys held for each modifier flag (mac virtual key codes of the left-hand keys).
constexpr std::pair<uint64_t, int64_t> kModifierKeys[] = {
    {ModifierFlag::control, 59}, {ModifierFlag::option, 58},
    {ModifierFlag::shift, 56},   {ModifierFlag::command, 55}};

constexpr uint8_t kLeftButton = 1;
// XTest's motion detail for a position on the root, not a move by an offset.
constexpr uint8_t kAbsoluteMotion = 0;

// The child of the root that holds `window` (its frame, under a reparenting window manager);
// none when it cannot be told.
xcb_window_t topLevelOf(Connection& c, xcb_window_t window)
{
    for (xcb_window_t at = window; at != XCB_WINDOW_NONE;) {
        XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c.xcb(), xcb_query_tree(c.xcb(), at), nullptr));
        if (!tree)
            return XCB_WINDOW_NONE;
        if (tree->parent == c.root())
            return at;
        at = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

// The child of the root on top at the point; none where only the root is.
xcb_window_t topLevelAt(Connection& c, QPoint point)
{
    XReply<xcb_translate_coordinates_reply_t> under(xcb_translate_coordinates_reply(
        c.xcb(), xcb_translate_coordinates(c.xcb(), c.root(), c.root(), int16_t(point.x()), int16_t(point.y())), nullptr));
    return under ? under->child : XCB_WINDOW_NONE;
}


// Applications in the order their windows were first managed, as the client list keeps them.
QList<ClientInfo> clientsInMapOrder(Connection& c)
{
    ClientReader reader(c);
    return reader.describe(reader.clientList().value.value_or(QList<xcb_window_t>{}));
}

// While a panel of ours holds the key focus (a search) the window manager names no active
// window, and it names the window in front again only after the focus came back to it.
// Meanwhile the application in front is still `last`.
bool focusStaysWith(Connection& c, pid_t last)
{
    XReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c.xcb(), xcb_get_input_focus(c.xcb()), nullptr));
    if (!focus || focus->focus <= XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    const std::optional<pid_t> owner = ClientReader(c).pid(focus->focus).value;
    return owner && (*owner == getpid() || *owner == last);
}

// The process of the active window. `known` holds the processes of windows read before: a
// window's process does not change while it is managed.
pid_t activePid(Connection& c, std::atomic<pid_t>& last, const QHash<xcb_window_t, pid_t>& known)
{
    ClientReader reader(c);
    auto active = reader.activeWindow();
    if (!active.ok())
        return 0;
    if (*active.value == XCB_WINDOW_NONE && focusStaysWith(c, last))
        return last;
    pid_t pid = 0;
    if (*active.value != XCB_WINDOW_NONE) {
        const auto found = known.constFind(*active.value);
        pid = found != known.constEnd() ? *found : reader.pid(*active.value).value.value_or(0);
    }
    last = pid;
    return pid;
}

} // namespace

struct X11Workspace::Observers {
    std::mutex mutex;
    ObserverId next = 1;
    QHash<ObserverId, std::function<void(const WorkspaceEvent&)>> byId;

    void deliver(const WorkspaceEvent& event)
    {
        QList<std::function<void(const WorkspaceEvent&)>> callbacks;
        {
            std::lock_guard lock(mutex);
            callbacks = byId.values();
        }
        for (const auto& callback : callbacks)
            callback(event);
    }
};

// What the pump thread last saw, to tell what changed.
struct X11Workspace::Watch {
    QSet<xcb_window_t> watched;
    QHash<pid_t, RunningApplication> applications;
    pid_t frontmost = 0;
};

// The applications, and the process of each managed window, as the pump thread last listed
// them after every change it was told of. A session asks for them while it opens; reading
// them there would wait on the server for every window.
struct X11Workspace::Latest {
    std::mutex mutex;
    std::optional<QList<RunningApplication>> applications;
    QHash<xcb_window_t, pid_t> windowPids;
};

X11Workspace::X11Workspace(DesktopFiles files)
    : directory_(std::move(files)), observers_(std::make_shared<Observers>()), latest_(std::make_shared<Latest>())
{
}

X11Workspace::~X11Workspace() = default;

QList<RunningApplication> X11Workspace::runningApplications()
{
    {
        std::lock_guard lock(latest_->mutex);
        if (latest_->applications)
            return *latest_->applications;
    }
    Connection* c = ThreadConnection::get();
    return c ? directory_.applications(clientsInMapOrder(*c)) : QList<RunningApplication>{};
}

std::optional<RunningApplication> X11Workspace::runningApplication(pid_t pid)
{
    for (const RunningApplication& app : runningApplications()) {
        if (app.pid == pid)
            return app;
    }
    return std::nullopt;
}

pid_t X11Workspace::frontmostPid()
{
    QHash<xcb_window_t, pid_t> known;
    {
        std::lock_guard lock(latest_->mutex);
        known = latest_->windowPids;
    }
    Connection* c = ThreadConnection::get();
    return c ? activePid(*c, lastFrontmost_, known) : 0;
}

pid_t X11Workspace::ownPid()
{
    return getpid();
}

bool X11Workspace::activate(pid_t pid)
{
    Connection* c = ThreadConnection::get();
    if (!c)
        return false;
    const QList<ClientInfo> windows = ClientReader(*c).windowsOf(pid, ClientReader::Order::frontToBack);
    if (windows.isEmpty())
        return false;
    // The topmost shown window; when all are iconified, the topmost of those.
    auto shown = std::find_if(windows.begin(), windows.end(), [](const ClientInfo& w) { return !w.state.hidden; });
    return WindowRequests(*c).activate(shown != windows.end() ? shown->window : windows.first().window);
}

bool X11Workspace::hide(pid_t pid)
{
    Connection* c = ThreadConnection::get();
    if (!c)
        return false;
    const QList<ClientInfo> windows = ClientReader(*c).windowsOf(pid, ClientReader::Order::frontToBack);
    for (const ClientInfo& w : windows) {
        if (!w.state.hidden)
            WindowRequests(*c).iconify(w.window);
    }
    return !windows.isEmpty();
}

bool X11Workspace::unhide(pid_t pid)
{
    Connection* c = ThreadConnection::get();
    if (!c)
        return false;
    const QList<ClientInfo> windows = ClientReader(*c).windowsOf(pid, ClientReader::Order::frontToBack);
    for (const ClientInfo& w : windows) {
        if (w.state.hidden)
            WindowRequests(*c).uniconify(w.window);
    }
    return !windows.isEmpty();
}

bool X11Workspace::terminate(pid_t pid)
{
    Connection* c = ThreadConnection::get();
    if (!c || pid == getpid())
        return false;
    const QList<ClientInfo> windows = ClientReader(*c).windowsOf(pid, ClientReader::Order::frontToBack);
    for (const ClientInfo& w : windows)
        WindowRequests(*c).close(w.window);
    return !windows.isEmpty();
}

bool X11Workspace::open(const QUrl& url, pid_t application)
{
    // Only an absolute address is handed on, so it cannot read as an option.
    if (!url.isValid() || url.scheme().isEmpty() || url.toString().startsWith(u'-'))
        return false;
    Connection* c = ThreadConnection::get();
    if (!c)
        return false;
    const QList<ClientInfo> windows = ClientReader(*c).windowsOf(application, ClientReader::Order::frontToBack);
    if (windows.isEmpty())
        return false;
    const std::optional<DesktopEntry> entry = directory_.entry(application, windows.first());
    if (!entry || !entry->mimeTypes.contains(kSchemeHandlerPrefix + url.scheme()))
        return false;
    const std::optional<QStringList> command = DesktopExec::withAddress(entry->exec, url.toString(QUrl::FullyEncoded));
    if (!command)
        return false;
    return QProcess::startDetached(command->first(), command->mid(1));
}

bool X11Workspace::postKey(pid_t pid, int64_t key, uint64_t flags)
{
    Connection* c = ThreadConnection::get();
    const std::optional<uint8_t> keycode = KeyCodes::xKeycode(key);
    if (!c || !keycode)
        return false;
    QList<uint8_t> modifiers;
    for (const auto& [flag, modifierKey] : kModifierKeys) {
        if (!(flags & flag))
            continue;
        const std::optional<uint8_t> modifier = KeyCodes::xKeycode(modifierKey);
        if (!modifier)
            return false;
        modifiers.append(*modifier);
    }
    // Checked last, right before the keys go: they go to whatever window is active.
    ClientReader reader(*c);
    const std::optional<xcb_window_t> active = reader.activeWindow().value;
    if (!active || *active == XCB_WINDOW_NONE || reader.pid(*active).value != pid)
        return false;
    for (uint8_t modifier : modifiers)
        xcb_test_fake_input(c->xcb(), XCB_KEY_PRESS, modifier, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c->xcb(), XCB_KEY_PRESS, *keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c->xcb(), XCB_KEY_RELEASE, *keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
        xcb_test_fake_input(c->xcb(), XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    c->flush();
    return true;
}

bool X11Workspace::postClick(pid_t pid, QPointF point)
{
    Connection* c = ThreadConnection::get();
    if (!c)
        return false;
    // Checked right before the click goes: it goes to whatever window is on top there.
    ClientReader reader(*c);
    const std::optional<xcb_window_t> active = reader.activeWindow().value;
    if (!active || *active == XCB_WINDOW_NONE || reader.pid(*active).value != pid)
        return false;
    const QPoint at = point.toPoint();
    const xcb_window_t top = topLevelAt(*c, at);
    if (top == XCB_WINDOW_NONE || top != topLevelOf(*c, *active))
        return false;
    // The pointer stays where it clicked: Chromium, and so Electron, drops a click whose
    // pointer has left before the page handled the press and release.
    xcb_test_fake_input(c->xcb(), XCB_MOTION_NOTIFY, kAbsoluteMotion, XCB_CURRENT_TIME, c->root(), int16_t(at.x()),
                        int16_t(at.y()), 0);
    xcb_test_fake_input(c->xcb(), XCB_BUTTON_PRESS, kLeftButton, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c->xcb(), XCB_BUTTON_RELEASE, kLeftButton, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    c->flush();
    return true;
}

std::optional<QImage> X11Workspace::icon(pid_t pid)
{
    Connection* c = ThreadConnection::get();
    if (!c)
        return std::nullopt;
    // A session's first panel asks for many applications' icons before the observers have
    // seen their windows: the processes the workspace last listed answer for those.
    QHash<xcb_window_t, pid_t> known;
    {
        std::lock_guard lock(latest_->mutex);
        known = latest_->windowPids;
    }
    const QList<ClientInfo> windows = ClientReader(*c).windowsOf(pid, ClientReader::Order::frontToBack, known);
    if (windows.isEmpty())
        return std::nullopt;
    ClientReader reader(*c);
    for (const ClientInfo& window : windows) {
        if (XRead<QImage> image = reader.icon(window.window, kIconSide); image.ok())
            return std::move(image.value);
    }
    if (auto named = ThemeIcon::load(directory_.iconName(pid, windows.first()), kIconSide, DesktopFiles::dataFolders()))
        return named;
    for (const ClientInfo& window : windows) {
        if (XRead<QImage> image = reader.hintsIcon(window.window); image.ok())
            return std::move(image.value);
    }
    return std::nullopt;
}

std::optional<QString> X11Workspace::installedApplicationName(const QString& bundleID)
{
    return directory_.installedName(bundleID);
}

Workspace::ObserverId X11Workspace::addObserver(std::function<void(const WorkspaceEvent&)> observer)
{
    ObserverId id;
    {
        std::lock_guard lock(observers_->mutex);
        id = observers_->next++;
        observers_->byId.insert(id, std::move(observer));
    }
    if (pump_)
        return id;

    auto watch = std::make_shared<Watch>();
    std::weak_ptr<Observers> observers = observers_;
    auto post = [observers](WorkspaceEvent event) {
        Dispatcher::shared().main().async([observers, event] {
            if (auto o = observers.lock())
                o->deliver(event);
        });
    };
    auto look = [this, watch, post](Connection& c, bool announce) {
        const QList<ClientInfo> clients = clientsInMapOrder(c);
        bool watching = false;
        for (const ClientInfo& client : clients) {
            if (!watch->watched.contains(client.window)) {
                WindowEvents::watchClient(c, client.window);
                watching = true;
            }
        }
        // Changes made by others after this point must reach us: let the server take the new watches first.
        if (watching)
            c.sync();
        watch->watched.clear();
        for (const ClientInfo& client : clients)
            watch->watched.insert(client.window);
        const QList<RunningApplication> listed = directory_.applications(clients);
        QHash<xcb_window_t, pid_t> windowPids;
        for (const ClientInfo& client : clients) {
            if (client.exists && client.pid)
                windowPids.insert(client.window, *client.pid);
        }
        {
            std::lock_guard lock(latest_->mutex);
            latest_->applications = listed;
            latest_->windowPids = windowPids;
        }
        QHash<pid_t, RunningApplication> now;
        for (const RunningApplication& app : listed)
            now.insert(app.pid, app);
        const pid_t frontmost = activePid(c, lastFrontmost_, windowPids);
        if (announce) {
            for (const RunningApplication& app : now) {
                auto before = watch->applications.constFind(app.pid);
                if (before == watch->applications.constEnd())
                    post({WorkspaceEvent::Kind::launched, app});
                else if (before->hidden != app.hidden)
                    post({app.hidden ? WorkspaceEvent::Kind::hidden : WorkspaceEvent::Kind::unhidden, app});
            }
            for (const RunningApplication& app : std::as_const(watch->applications)) {
                if (!now.contains(app.pid))
                    post({WorkspaceEvent::Kind::terminated, app});
            }
            if (frontmost != watch->frontmost && now.contains(frontmost))
                post({WorkspaceEvent::Kind::activated, now.value(frontmost)});
        }
        watch->applications = std::move(now);
        watch->frontmost = frontmost;
    };
    pump_ = EventPump::start(
        [look](Connection& c) {
            WindowEvents::watchRoot(c);
            look(c, false);
        },
        [look, post](Connection& c, const QList<WindowEvent>& events) {
            bool changed = false;
            for (const WindowEvent& event : events) {
                if (event.kind == WindowEvent::Kind::currentDesktopChanged)
                    post({WorkspaceEvent::Kind::activeSpaceChanged, {}});
                else if (event.kind != WindowEvent::Kind::titleChanged)
                    changed = true;
            }
            if (changed)
                look(c, true);
        });
    return id;
}

void X11Workspace::removeObserver(ObserverId id)
{
    std::lock_guard lock(observers_->mutex);
    observers_->byId.remove(id);
}

} // namespace platform::x11
