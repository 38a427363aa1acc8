/*
 * Keeps a desktop in memory as numbered nodes, with applications and windows in maps that point at
 * them, and answers accessibility, window-list and workspace calls from that state. An element
 * holds only a node number, so each call looks the node up again and sees the state of that
 * moment. Reads go through a check for faults, then the virtual clock, then stored attributes,
 * then values computed from the window or application. Setters change the state first and then
 * notify: element notifications go to the observer's run-loop thread, workspace events to the main
 * queue. Nothing is delivered inside the call that caused it.
 */
#include "platform/sim/SimDesktop.h"

#include "platform/sim/VirtualDispatcher.h"

#include <QSet>

#include <cstring>

namespace platform::sim {

namespace {

constexpr uint32_t remoteTokenMagic = 0x636f636f;

// A handle to a simulated node; every handle carries its own messaging time-out, as
// every element object of the platform does.
class SimElementRef final : public ElementRef {
public:
    explicit SimElementRef(uint64_t node) : node(node) {}
    bool equals(const ElementRef& other) const override
    {
        // Equality and hash use the node number alone, so two handles to one node are equal even
        // when their time-outs differ.
        const auto* sim = dynamic_cast<const SimElementRef*>(&other);
        return sim && sim->node == node;
    }
    size_t hash() const override { return std::hash<uint64_t>()(node); }

    const uint64_t node;
    // Mutable because elements hand out their reference as const, while setTimeout still has to
    // store the value in this one handle.
    mutable std::optional<Seconds> timeout;
};

// Copies the bytes in the host's own order, which matches the name on a little-endian machine. The
// token must hold sizeof(T) bytes from the offset on; memcpy avoids an unaligned read, as for the
// 8-byte number at offset 12.
template <class T>
T readLittleEndian(const RemoteToken& token, size_t offset)
{
    T value{};
    std::memcpy(&value, token.data() + offset, sizeof(T));
    return value;
}

} // namespace

// The state behind an element. Nodes are flagged as destroyed but not erased from nodes_, so an
// old handle still finds its label and process, and a node pointer stays usable while other nodes
// are added.
struct SimDesktop::Node {
    pid_t pid = 0;
    QString label;
    // Values stored here win over computed ones: an "AXTitle" set on a window hides the title in
    // its options until it is removed.
    QHash<QString, AXValue> attributes;
    // A handler replaces the built-in effect of the set and stores nothing by itself, so a later
    // read sees the new value only if the handler changes the desktop.
    QHash<QString, std::function<AXError(const AXValue&)>> setters;
    QHash<QString, std::function<AXError()>> actions;
    // Keyed by attribute or action name; reads, sets and actions share this one table.
    QHash<QString, AXError> faults;
    // Set only on the node of the window itself. Its close button has none and is recognised
    // through Window::closeButton.
    std::optional<uint32_t> windowNumber;
    bool destroyed = false;
};

// Shared between the SimObserver, which owns it, and the desktop, which holds it weakly.
// Destroying the observer therefore ends its registrations without a call to the desktop.
struct SimDesktop::ObserverState {
    struct Registration {
        uint64_t node;
        QString notification;
        std::optional<uint64_t> refcon;
    };
    pid_t pid = 0;
    ObserverCallback callback;
    QList<Registration> registrations;
    // Null while the observer is not scheduled; notifications posted in that time are dropped, not
    // kept for later.
    std::shared_ptr<RunLoopThread> thread;
    // Fixed when the observer is created and holds for its whole life.
    bool refusesRegistrations = false;
};

namespace {

class SimObserver final : public AXObserver {
public:
    SimObserver(std::shared_ptr<SimDesktop::ObserverState> state, std::function<bool(const Element&)> isAlive)
        : state_(std::move(state)), isAlive_(std::move(isAlive))
    {
    }
    ~SimObserver() override { unschedule(); }

    AXError add(const Element& element, const QString& notification, std::optional<uint64_t> refcon) override
    {
        // This comes first because it also rejects elements that are not handles of this desktop,
        // which makes the unchecked as() below valid. The predicate calls into the desktop, so the
        // desktop must still exist when a registration is added.
        if (!isAlive_(element))
            return AXError::invalidUIElement;
        if (state_->refusesRegistrations)
            return AXError::cannotComplete;
        const uint64_t node = element.as<SimElementRef>()->node;
        // Node and notification form the key. A second add with another refcon is refused and the
        // first refcon stays.
        for (const auto& registration : state_->registrations)
            if (registration.node == node && registration.notification == notification)
                return AXError::notificationAlreadyRegistered;
        state_->registrations.append({node, notification, refcon});
        return AXError::success;
    }
    AXError remove(const Element& element, const QString& notification) override
    {
        // Unlike add, removal does not ask whether the element is alive, so a registration on a
        // closed window can still be taken back.
        const auto* ref = element.as<SimElementRef>();
        if (!ref)
            return AXError::illegalArgument;
        const auto removed = state_->registrations.removeIf([&](const auto& registration) {
            return registration.node == ref->node && registration.notification == notification;
        });
        return removed ? AXError::success : AXError::notificationNotRegistered;
    }
    void schedule(const std::shared_ptr<RunLoopThread>& thread) override { state_->thread = thread; }
    void unschedule() override { state_->thread.reset(); }

private:
    std::shared_ptr<SimDesktop::ObserverState> state_;
    std::function<bool(const Element&)> isAlive_;
};

} // namespace

SimDesktop::SimDesktop(VirtualDispatcher* clock) : clock_(clock)
{
    // The first node gets number 1, which leaves 0 free to mean no node. Its role is stored as a
    // plain attribute because computed() knows only windows and applications.
    systemWideNode_ = makeNode(0, QStringLiteral("systemWide"));
    nodes_[systemWideNode_]->attributes.insert(QStringLiteral("AXRole"), QStringLiteral("AXSystemWide"));
}

SimDesktop::~SimDesktop() = default;

uint64_t SimDesktop::makeNode(pid_t pid, const QString& label)
{
    const uint64_t id = nextNode_++;
    auto node = std::make_shared<Node>();
    node->pid = pid;
    node->label = label;
    nodes_.insert(id, node);
    return id;
}

Element SimDesktop::handle(uint64_t node) const { return Element(std::make_shared<SimElementRef>(node)); }

SimDesktop::Node* SimDesktop::nodeOf(const Element& element)
{
    // Yields null for an empty or foreign element, but still returns a destroyed node; callers
    // that care must check the flag themselves.
    const auto* ref = element.as<SimElementRef>();
    return ref ? nodes_.value(ref->node).get() : nullptr;
}

const SimDesktop::Node* SimDesktop::nodeOf(const Element& element) const
{
    const auto* ref = element.as<SimElementRef>();
    return ref ? nodes_.value(ref->node).get() : nullptr;
}

QString SimDesktop::describe(const Element& element) const
{
    const Node* node = nodeOf(element);
    return node ? node->label : QStringLiteral("null");
}

void SimDesktop::spend(Seconds seconds)
{
    // Without a clock, reads are free. Advancing can run work that falls due, so the desktop may
    // have changed when this returns.
    if (clock_ && seconds > 0)
        clock_->advance(seconds);
}

// ---- building the desktop ----

Element SimDesktop::launch(const RunningApplication& application, bool announceIt)
{
    App app;
    app.info = application;
    app.node = makeNode(application.pid, QStringLiteral("app:%1").arg(application.pid));
    // The entry must exist before the announcement, which copies the application's details into
    // the event.
    apps_.insert(application.pid, app);
    if (announceIt)
        announce(WorkspaceEvent::Kind::launched, application.pid);
    return handle(app.node);
}

void SimDesktop::quit(pid_t pid, bool announceIt)
{
    if (!apps_.contains(pid))
        return;
    // values() returns a separate list, so closeWindow can take entries out of windows_ during the
    // loop. The windows close without notifications of their own.
    for (const Window& window : windows_.values())
        if (window.pid == pid)
            closeWindow(window.number, false);
    nodes_[apps_[pid].node]->destroyed = true;
    // Catches the elements made by addElement as well, which no application or window entry points
    // to.
    for (auto& node : nodes_)
        if (node->pid == pid)
            node->destroyed = true;
    // Announced before the entry is removed, so the event still carries the application's full
    // details and not just its pid. By the time observers get it, runningApplication no longer
    // finds the process.
    if (announceIt)
        announce(WorkspaceEvent::Kind::terminated, pid);
    apps_.remove(pid);
    if (frontmost_ == pid)
        frontmost_ = 0;
}

void SimDesktop::setHidden(pid_t pid, bool hidden, bool announceIt)
{
    if (!apps_.contains(pid))
        return;
    apps_[pid].info.hidden = hidden;
    if (announceIt)
        announce(hidden ? WorkspaceEvent::Kind::hidden : WorkspaceEvent::Kind::unhidden, pid);
}

void SimDesktop::setFrontmost(pid_t pid, bool announceIt)
{
    // The pid is not checked against the running applications; 0 stands for nobody in front.
    frontmost_ = pid;
    if (announceIt)
        announce(WorkspaceEvent::Kind::activated, pid);
}

Element SimDesktop::openWindow(pid_t pid, uint32_t number, const WindowOptions& options, bool notify)
{
    Window window;
    window.number = number;
    window.pid = pid;
    window.options = options;
    // The marker is resolved once, at opening. A window opened with the default on Space 1 stays
    // on Space 1 after switchSpace(2).
    window.space = options.space == currentSpaceMarker ? currentSpace_ : options.space;
    window.node = makeNode(pid, QStringLiteral("window:%1").arg(number));
    nodes_[window.node]->windowNumber = number;
    window.closeButton = makeNode(pid, QStringLiteral("close:%1").arg(number));
    nodes_[window.closeButton]->attributes.insert(QStringLiteral("AXRole"), QStringLiteral("AXButton"));
    windows_.insert(number, window);
    // A new window goes to the front of the stack but does not become focused; that takes a call
    // to focus().
    stacking_.prepend(number);
    if (apps_.contains(pid)) {
        App& app = apps_[pid];
        // Windows are numbered per application from firstWindowElementNumber: the first gets 4,
        // the next 5. Closing a window keeps its entry, so numbers are not handed out again.
        app.remoteElements.insert(app.nextElementNumber++, window.node);
    }
    const Element element = handle(window.node);
    // Nobody can have registered on a node this new, so the notification arrives through
    // registrations on the application's element.
    if (notify)
        post(element, QStringLiteral("AXWindowCreated"));
    return element;
}

void SimDesktop::closeWindow(uint32_t number, bool notify)
{
    if (!windows_.contains(number))
        return;
    // A copy, because the entry is gone after take() while its node numbers are still needed
    // below.
    const Window window = windows_.take(number);
    stacking_.removeAll(number);
    nodes_[window.node]->destroyed = true;
    nodes_[window.closeButton]->destroyed = true;
    // No other window takes over the focus; the application has no focused window until the next
    // focus().
    if (apps_.contains(window.pid) && apps_[window.pid].focused == number)
        apps_[window.pid].focused.reset();
    // Works on the destroyed node because post() does not check the flag. The receiver gets an
    // element whose reads already fail.
    if (notify)
        post(handle(window.node), QStringLiteral("AXUIElementDestroyed"));
}

void SimDesktop::setTitle(uint32_t number, const QString& title, bool notify)
{
    if (!windows_.contains(number))
        return;
    // The change precedes the notification, so an observer that reads the title on arrival finds
    // the new one.
    windows_[number].options.title = title;
    if (notify)
        post(window(number), QStringLiteral("AXTitleChanged"));
}

void SimDesktop::setMinimized(uint32_t number, bool minimized, bool notify)
{
    if (!windows_.contains(number))
        return;
    windows_[number].options.minimized = minimized;
    if (notify)
        post(window(number), minimized ? QStringLiteral("AXWindowMiniaturized") : QStringLiteral("AXWindowDeminiaturized"));
}

void SimDesktop::raise(uint32_t number)
{
    // Removing first keeps each number in the stack once: raising 9 in [3, 7, 9] gives [9, 3, 7].
    stacking_.removeAll(number);
    stacking_.prepend(number);
}

void SimDesktop::focus(uint32_t number, bool notify)
{
    if (!windows_.contains(number))
        return;
    const pid_t pid = windows_[number].pid;
    // Focus is kept per application, so this leaves the focused windows of other applications and
    // the frontmost process as they were.
    if (apps_.contains(pid))
        apps_[pid].focused = number;
    raise(number);
    if (notify)
        post(window(number), QStringLiteral("AXFocusedWindowChanged"));
}

void SimDesktop::moveToSpace(uint32_t number, int space)
{
    if (windows_.contains(number))
        windows_[number].space = space;
}

void SimDesktop::switchSpace(int space, bool announceIt)
{
    currentSpace_ = space;
    // The change concerns no process, so the event carries pid 0.
    if (announceIt)
        announce(WorkspaceEvent::Kind::activeSpaceChanged, 0);
}

Element SimDesktop::window(uint32_t number) const
{
    return windows_.contains(number) ? handle(windows_[number].node) : Element();
}

Element SimDesktop::applicationElement(pid_t pid) const
{
    return apps_.contains(pid) ? handle(apps_[pid].node) : Element();
}

bool SimDesktop::isMinimized(uint32_t number) const
{
    return windows_.contains(number) && windows_[number].options.minimized;
}

bool SimDesktop::isOpen(uint32_t number) const { return windows_.contains(number); }

Element SimDesktop::addElement(pid_t pid, const QString& label, const QHash<QString, AXValue>& attributes)
{
    const uint64_t id = makeNode(pid, label);
    // Replaces the whole attribute table of the new node. No role or title is filled in, so
    // whatever the caller leaves out reads as noValue.
    nodes_[id]->attributes = attributes;
    return handle(id);
}

void SimDesktop::setAttribute(const Element& element, const QString& attribute, const AXValue& value)
{
    if (Node* node = nodeOf(element))
        node->attributes.insert(attribute, value);
}

void SimDesktop::removeAttribute(const Element& element, const QString& attribute)
{
    if (Node* node = nodeOf(element))
        node->attributes.remove(attribute);
}

void SimDesktop::onSet(const Element& element, const QString& attribute, std::function<AXError(const AXValue&)> handler)
{
    if (Node* node = nodeOf(element))
        node->setters.insert(attribute, std::move(handler));
}

void SimDesktop::onAction(const Element& element, const QString& action, std::function<AXError()> handler)
{
    if (Node* node = nodeOf(element))
        node->actions.insert(action, std::move(handler));
}

void SimDesktop::destroy(const Element& element)
{
    if (Node* node = nodeOf(element))
        node->destroyed = true;
}

void SimDesktop::post(const Element& element, const QString& notification)
{
    const auto* ref = element.as<SimElementRef>();
    const Node* node = nodeOf(element);
    if (!ref || !node)
        return;
    // Falls back to 0 when the application is not running, which matches no registration since
    // node numbers start at 1.
    const uint64_t appNode = apps_.contains(node->pid) ? apps_[node->pid].node : 0;
    for (const auto& weak : observers_) {
        auto state = weak.lock();
        if (!state || !state->thread || state->pid != node->pid)
            continue;
        for (const auto& registration : state->registrations) {
            // Each registration counts by itself. An observer registered for "AXTitleChanged" on
            // both window 7 and its application gets two deliveries for one change, each with its
            // own refcon and both naming the window.
            if (registration.notification != notification || (registration.node != ref->node && registration.node != appNode))
                continue;
            deliver(state, element, notification, registration.refcon);
        }
    }
}

void SimDesktop::postUnregistered(const Element& element, const QString& notification, std::optional<uint64_t> refcon)
{
    const Node* node = nodeOf(element);
    if (!node)
        return;
    for (const auto& weak : observers_)
        if (auto state = weak.lock(); state && state->thread && state->pid == node->pid)
            deliver(state, element, notification, refcon);
}

void SimDesktop::deliver(const std::shared_ptr<ObserverState>& state, const Element& element,
                         const QString& notification, std::optional<uint64_t> refcon)
{
    // The queued task must not keep the observer alive, hence the weak pointer. The thread is
    // tested again on arrival, so an observer destroyed or unscheduled after the post gets
    // nothing.
    std::weak_ptr<ObserverState> target = state;
    state->thread->async([target, element, notification, refcon] {
        if (auto alive = target.lock(); alive && alive->thread)
            alive->callback(element, notification, refcon);
    });
}

void SimDesktop::addRemoteElement(pid_t pid, uint64_t elementNumber, const Element& element)
{
    const auto* ref = element.as<SimElementRef>();
    // Inserting under a number already in use redirects that number to this element.
    if (ref && apps_.contains(pid))
        apps_[pid].remoteElements.insert(elementNumber, ref->node);
}

// ---- faults and records ----

void SimDesktop::fail(const Element& element, const QString& name, AXError error)
{
    if (Node* node = nodeOf(element))
        node->faults.insert(name, error);
}

void SimDesktop::clearFaults(const Element& element)
{
    if (Node* node = nodeOf(element))
        node->faults.clear();
}

void SimDesktop::setHung(pid_t pid, bool hung)
{
    if (hung)
        hung_.insert(pid);
    else
        hung_.remove(pid);
}

std::optional<Seconds> SimDesktop::timeoutOf(const Element& element) const
{
    const auto* ref = element.as<SimElementRef>();
    // Belongs to the handle passed in: another handle to the same node, such as one from a new
    // call to window(), has no time-out yet.
    return ref ? ref->timeout : std::nullopt;
}

int SimDesktop::liveObserverCount(pid_t pid) const
{
    // Counts scheduled observers only; one that exists but has no thread is left out.
    int count = 0;
    for (const auto& weak : observers_)
        if (auto state = weak.lock(); state && state->thread && state->pid == pid)
            ++count;
    return count;
}

std::optional<AXError> SimDesktop::obstacle(const Element& element, const QString& name)
{
    // The order decides which error wins. A hung process answers cannotComplete even for destroyed
    // elements, then destruction hides faults, and a fault for this very name beats the one for
    // all names. With "AXTitle" set to noValue and the general fault to cannotComplete, the title
    // reads noValue and the role cannotComplete.
    const Node* node = nodeOf(element);
    if (node && hung_.contains(node->pid))
        return AXError::cannotComplete;
    if (!node || node->destroyed)
        return AXError::invalidUIElement;
    if (node->faults.contains(name))
        return node->faults.value(name);
    if (node->faults.contains(QString()))
        return node->faults.value(QString());
    return std::nullopt;
}

// ---- Accessibility ----

Element SimDesktop::systemWide() { return handle(systemWideNode_); }

Element SimDesktop::application(pid_t pid)
{
    if (apps_.contains(pid))
        return handle(apps_[pid].node);
    // A process that is not running still gets an element; every call on it fails.
    const uint64_t id = makeNode(pid, QStringLiteral("app:%1").arg(pid));
    nodes_[id]->destroyed = true;
    return handle(id);
}

AXError SimDesktop::setTimeout(const Element& element, Seconds timeout)
{
    const auto* ref = element.as<SimElementRef>();
    if (!ref)
        return AXError::illegalArgument;
    // On the system-wide element the value becomes the desktop's default and is not stored in the
    // handle, so timeoutOf() on it stays empty. The values are only recorded; no call here is cut
    // short by them.
    if (ref->node == systemWideNode_)
        defaultTimeout_ = timeout;
    else
        ref->timeout = timeout;
    return AXError::success;
}

SimDesktop::Window* SimDesktop::windowOf(const Node& node)
{
    if (!node.windowNumber || !windows_.contains(*node.windowNumber))
        return nullptr;
    // Points into windows_, so it must not be used after that window is closed.
    return &windows_[*node.windowNumber];
}

std::optional<AXValue> SimDesktop::computed(const Node& node, const QString& attribute) const
{
    // A window node leaves this branch with a value or nothing and does not reach the application
    // part below.
    if (node.windowNumber && windows_.contains(*node.windowNumber)) {
        const Window& window = windows_[*node.windowNumber];
        if (attribute == QLatin1String("AXRole"))
            return window.options.role;
        if (attribute == QLatin1String("AXSubrole"))
            return window.options.subrole;
        if (attribute == QLatin1String("AXTitle"))
            return window.options.title;
        if (attribute == QLatin1String("AXMinimized"))
            return window.options.minimized;
        // Both names give the same answer: whether this is its application's focused window. The
        // application itself need not be in front.
        if (attribute == QLatin1String("AXMain") || attribute == QLatin1String("AXFocused"))
            return apps_.contains(window.pid) && apps_[window.pid].focused == window.number;
        if (attribute == QLatin1String("AXCloseButton") && window.options.closable)
            return handle(window.closeButton);
        return std::nullopt;
    }
    if (const App* found = appOfNode(node)) {
        const App& app = *found;
        if (attribute == QLatin1String("AXRole"))
            return QStringLiteral("AXApplication");
        if (attribute == QLatin1String("AXTitle"))
            return app.info.localizedName.value_or(QString());
        if (attribute == QLatin1String("AXFrontmost"))
            return frontmost_ == app.info.pid;
        if (attribute == QLatin1String("AXHidden"))
            return app.info.hidden;
        if (attribute == QLatin1String("AXWindows")) {
            QList<Element> list;
            // Lists front to back and only for the current Space, but keeps minimized windows. A
            // window on Space 2 is absent while Space 1 is current, though a remote token can
            // still reach it.
            for (uint32_t number : stacking_) {
                const Window& window = windows_[number];
                if (window.pid == app.info.pid && window.space == currentSpace_)
                    list.append(handle(window.node));
            }
            return list;
        }
        if (attribute == QLatin1String("AXFocusedWindow") || attribute == QLatin1String("AXMainWindow")) {
            // A focused window that is minimized or on another Space is not reported, and the read
            // ends as noValue. The focus itself is kept and shows again when the window comes
            // back.
            if (app.focused && windows_.contains(*app.focused) && windows_[*app.focused].space == currentSpace_
                && !windows_[*app.focused].options.minimized)
                return handle(windows_[*app.focused].node);
        }
    }
    return std::nullopt;
}

const SimDesktop::App* SimDesktop::appOfNode(const Node& node) const
{
    auto it = apps_.find(node.pid);
    // Compares the nodes because buttons and windows share their application's pid; only the
    // application's own element may answer as the application.
    return it != apps_.end() && nodes_.value(it->node).get() == &node ? &*it : nullptr;
}

AXRead SimDesktop::copy(const Element& element, const QString& attribute)
{
    // Counted before anything can fail, so readCount() includes failed reads. The hook runs before
    // the check, so an element it destroys already fails in this same read.
    ++readCount_;
    if (readHook_)
        readHook_(element, attribute);
    if (auto error = obstacle(element, attribute))
        return {*error, std::nullopt};
    // Failed reads cost no virtual time. The node is looked up only afterwards, so the value is
    // the one in place once the time has passed.
    spend(readCost_);
    const Node* node = nodeOf(element);
    if (node->attributes.contains(attribute))
        return {AXError::success, node->attributes.value(attribute)};
    if (auto value = computed(*node, attribute))
        return {AXError::success, std::move(value)};
    return {AXError::noValue, std::nullopt};
}

AXError SimDesktop::set(const Element& element, const QString& attribute, const AXValue& value)
{
    // Recorded before the check, so calls() also lists attempts that fail.
    record(QStringLiteral("set %1 %2").arg(describe(element), attribute));
    if (auto error = obstacle(element, attribute))
        return *error;
    Node* node = nodeOf(element);
    // value() returns a copy of the handler, so it can replace its own entry while running.
    if (node->setters.contains(attribute))
        return node->setters.value(attribute)(value);
    // A value that is not a bool counts as false here. AXMain then succeeds without effect, while
    // AXMinimized tests the type itself and reports attributeUnsupported.
    const bool yes = std::holds_alternative<bool>(value) && std::get<bool>(value);
    if (Window* window = windowOf(*node)) {
        if (attribute == QLatin1String("AXMinimized") && std::holds_alternative<bool>(value)) {
            setMinimized(window->number, yes);
            return AXError::success;
        }
        // Setting false succeeds but moves no focus; a window stops being main only when another
        // one is focused or it closes.
        if (attribute == QLatin1String("AXMain")) {
            if (yes)
                focus(window->number);
            return AXError::success;
        }
        return AXError::attributeUnsupported;
    }
    if (const App* app = appOfNode(*node); app && attribute == QLatin1String("AXFrontmost")) {
        if (yes)
            setFrontmost(app->info.pid);
        return AXError::success;
    }
    return AXError::attributeUnsupported;
}

AXError SimDesktop::perform(const Element& element, const QString& action)
{
    record(QStringLiteral("perform %1 %2").arg(describe(element), action));
    if (auto error = obstacle(element, action))
        return *error;
    Node* node = nodeOf(element);
    // Comes before the built-in actions, so a handler for "AXPress" on a close button can keep the
    // window open.
    if (node->actions.contains(action))
        return node->actions.value(action)();
    if (Window* window = windowOf(*node); window && action == QLatin1String("AXRaise")) {
        // Raising goes through focus(), so it also changes the application's focused window and
        // posts AXFocusedWindowChanged.
        focus(window->number);
        return AXError::success;
    }
    if (action == QLatin1String("AXPress")) {
        // A button node does not name its window, so the window is found by comparing close
        // buttons. Closing it invalidates the loop's reference, which is why the function returns
        // at once.
        for (const Window& window : windows_) {
            if (nodes_.value(window.closeButton).get() == node) {
                closeWindow(window.number);
                return AXError::success;
            }
        }
    }
    return AXError::actionUnsupported;
}

std::optional<uint32_t> SimDesktop::windowNumber(const Element& element)
{
    const Node* node = nodeOf(element);
    if (!node || node->destroyed)
        return std::nullopt;
    spend(readCost_);
    return node->windowNumber;
}

pid_t SimDesktop::pid(const Element& element)
{
    // Costs no virtual time and still answers for destroyed elements; 0 means the process cannot
    // be told.
    const Node* node = nodeOf(element);
    if (!node)
        return 0;
    if (node->windowNumber && windows_.contains(*node->windowNumber)
        && windows_[*node->windowNumber].options.pidReadsZero)
        return 0;
    return node->pid;
}

uint64_t SimDesktop::deepestAt(uint64_t node, QPointF point) const
{
    // Reads the stored attribute directly, so hit testing counts no reads, spends no time and
    // meets no faults. The node must exist, and AXChildren must form a tree or the recursion does
    // not end.
    const auto children = nodes_.value(node)->attributes.value(QStringLiteral("AXChildren"));
    const auto* list = std::get_if<QList<Element>>(&children);
    if (!list)
        return node;
    // The last child is drawn on top.
    for (auto it = list->crbegin(); it != list->crend(); ++it) {
        const auto* ref = it->as<SimElementRef>();
        const Node* child = ref ? nodes_.value(ref->node).get() : nullptr;
        if (!child || child->destroyed)
            continue;
        const auto position = child->attributes.value(QStringLiteral("AXPosition"));
        const auto size = child->attributes.value(QStringLiteral("AXSize"));
        const auto* origin = std::get_if<QPointF>(&position);
        const auto* extent = std::get_if<QSizeF>(&size);
        // Positions share the coordinates of the window bounds and are not relative to the parent.
        // A child that has a place but misses the point is skipped with its whole subtree.
        if (origin && extent && QRectF(*origin, *extent).contains(point))
            return deepestAt(ref->node, point);
        // An element without a place of its own holds what lies in its children's places.
        if (!origin || !extent) {
            // Getting the child itself back means nothing inside it was hit, so the search moves
            // on to the next sibling. For a group without a place that holds a button at (40, 100)
            // sized 60 by 20, the point (50, 110) yields the button and (200, 110) does not yield
            // the group.
            if (const uint64_t inside = deepestAt(ref->node, point); inside != ref->node)
                return inside;
        }
    }
    return node;
}

std::optional<Element> SimDesktop::elementAt(const Element& application, QPointF point)
{
    const Node* appNode = nodeOf(application);
    if (!appNode || appNode->destroyed)
        return std::nullopt;
    for (uint32_t number : stacking_) {
        const Window& window = windows_[number];
        // Windows of other applications do not block the point, even in front. The first match
        // ends the search, so a window further back is not examined.
        if (window.pid == appNode->pid && isOnScreen(window) && window.options.bounds.contains(point))
            return handle(deepestAt(window.node, point));
    }
    return std::nullopt;
}

std::function<std::optional<Element>(const RemoteToken&)> SimDesktop::remoteTokenConstructor()
{
    // Availability is decided when the function is requested; one already handed out keeps working
    // after the switch is turned off. It captures the desktop and must not outlive it.
    if (!remoteTokens_)
        return {};
    return [this](const RemoteToken& token) -> std::optional<Element> {
        ++remoteTokenCount_;
        spend(readCost_);
        // The fields read are the pid at 0, a zero at 4, the fixed mark at 8 and the element
        // number at 12, which makes 20 bytes. The call is counted and paid for before any of them
        // is checked.
        const auto pid = readLittleEndian<int32_t>(token, 0);
        if (readLittleEndian<uint32_t>(token, 4) != 0 || readLittleEndian<uint32_t>(token, 8) != remoteTokenMagic)
            return std::nullopt;
        const auto number = readLittleEndian<uint64_t>(token, 12);
        if (!apps_.contains(pid) || !apps_[pid].remoteElements.contains(number))
            return std::nullopt;
        const uint64_t node = apps_[pid].remoteElements.value(number);
        // Entries of closed windows remain in the map, so the node's own flag decides.
        if (nodes_.value(node)->destroyed)
            return std::nullopt;
        return handle(node);
    };
}

ObserverCreation SimDesktop::createObserver(pid_t pid, ObserverCallback callback)
{
    if (observerRefusals_.contains(pid))
        return {observerRefusals_.value(pid), nullptr};
    auto state = std::make_shared<ObserverState>();
    state->pid = pid;
    state->callback = std::move(callback);
    // The allowance is used up by creation, not by registration: after refuseNotifications(12, 2)
    // the next two observers for process 12 refuse every add, and the third accepts.
    if (registrationRefusals_.value(pid) > 0) {
        state->refusesRegistrations = true;
        --registrationRefusals_[pid];
    }
    // Dead entries are dropped only here; the loops over observers_ skip them through lock().
    observers_.removeIf([](const auto& weak) { return weak.expired(); });
    observers_.append(state);
    auto isAlive = [this](const Element& element) {
        const Node* node = nodeOf(element);
        return node && !node->destroyed;
    };
    return {AXError::success, std::make_unique<SimObserver>(state, isAlive)};
}

bool SimDesktop::isTrusted(bool) { return trusted_; }

// ---- WindowServer ----

bool SimDesktop::isOnScreen(const Window& window) const
{
    // A window whose process has no application entry counts as not hidden.
    const bool hidden = apps_.contains(window.pid) && apps_[window.pid].info.hidden;
    return window.space == currentSpace_ && !window.options.minimized && !hidden;
}

std::optional<QList<WindowDescription>> SimDesktop::windowList(uint32_t options)
{
    // An unreadable list is nullopt, which callers can tell apart from a desktop with no windows.
    if (!windowListReadable_)
        return std::nullopt;
    const bool onScreenOnly = options & WindowListOption::onScreenOnly;
    QList<WindowDescription> list;
    for (uint32_t number : stacking_) {
        const Window& window = windows_[number];
        // Without the on-screen flag, windows that are minimized, hidden or on another Space are
        // listed too, marked as off screen.
        const bool onScreen = isOnScreen(window);
        if (onScreenOnly && !onScreen)
            continue;
        WindowDescription description;
        description.insert(WindowKey::number, qint64(number));
        description.insert(WindowKey::ownerPID, qint64(window.pid));
        description.insert(WindowKey::layer, qint64(window.options.layer));
        description.insert(WindowKey::isOnscreen, onScreen);
        // A window without an alpha value leaves the key out, so readers can meet a description
        // that lacks it.
        if (window.options.alpha)
            description.insert(WindowKey::alpha, *window.options.alpha);
        const QRectF& r = window.options.bounds;
        description.insert(WindowKey::bounds, QVariantMap{{QStringLiteral("X"), r.x()},
                                                          {QStringLiteral("Y"), r.y()},
                                                          {QStringLiteral("Width"), r.width()},
                                                          {QStringLiteral("Height"), r.height()}});
        description.insert(WindowKey::name, window.options.title);
        if (apps_.contains(window.pid))
            description.insert(WindowKey::ownerName, apps_[window.pid].info.localizedName.value_or(QString()));
        list.append(description);
    }
    // Extra entries follow all real windows whatever their layer, so the front-to-back order holds
    // only for the part before them.
    for (const WindowDescription& extra : extraEntries_)
        if (!onScreenOnly || extra.value(WindowKey::isOnscreen).toBool())
            list.append(extra);
    return list;
}

// ---- Workspace ----

QList<RunningApplication> SimDesktop::runningApplications()
{
    QList<RunningApplication> list;
    // Comes out in ascending pid order, not in launch order, because apps_ is a sorted map.
    for (const App& app : apps_)
        list.append(app.info);
    return list;
}

std::optional<RunningApplication> SimDesktop::runningApplication(pid_t pid)
{
    if (!apps_.contains(pid))
        return std::nullopt;
    return apps_[pid].info;
}

void SimDesktop::setIcon(pid_t pid, const QImage& icon)
{
    if (apps_.contains(pid))
        apps_[pid].icon = icon;
}

std::optional<QImage> SimDesktop::icon(pid_t pid)
{
    if (!apps_.contains(pid))
        return std::nullopt;
    // Empty as well when no icon was set, so the result does not tell that case from a process
    // that is not running.
    return apps_[pid].icon;
}

bool SimDesktop::command(const QString& name, pid_t pid, const std::function<void()>& effect)
{
    // Recorded even when the process is not running, so a refused command shows up in calls() too.
    // The effect runs before this returns, which lets callers capture by reference.
    record(QStringLiteral("%1 %2").arg(name).arg(pid));
    if (!apps_.contains(pid))
        return false;
    effect();
    return true;
}

bool SimDesktop::activate(pid_t pid)
{
    return command(QStringLiteral("activate"), pid, [&] { setFrontmost(pid); });
}

bool SimDesktop::hide(pid_t pid)
{
    return command(QStringLiteral("hide"), pid, [&] { setHidden(pid, true); });
}

bool SimDesktop::unhide(pid_t pid)
{
    return command(QStringLiteral("unhide"), pid, [&] { setHidden(pid, false); });
}

bool SimDesktop::terminate(pid_t pid)
{
    return command(QStringLiteral("terminate"), pid, [&] { quit(pid); });
}

bool SimDesktop::open(const QUrl& url, pid_t application)
{
    record(QStringLiteral("open %1 %2").arg(url.toString()).arg(application));
    // Opening changes nothing on the desktop; the result only tells whether the target application
    // runs.
    return apps_.contains(application);
}

bool SimDesktop::postKey(pid_t pid, int64_t key, uint64_t flags)
{
    // The test for 0 is needed because frontmost_ is 0 when nobody is in front and would otherwise
    // match. Refused keys, unlike refused commands, leave no record.
    if (frontmost_ != pid || pid == 0 || keysRefused_)
        return false;
    record(QStringLiteral("key %1 %2 %3").arg(pid).arg(key).arg(flags));
    return true;
}

bool SimDesktop::postClick(pid_t pid, QPointF point)
{
    // keysRefused_ does not matter here: a click can succeed while keys are still refused.
    if (frontmost_ != pid || pid == 0)
        return false;
    record(QStringLiteral("click %1 %2 %3").arg(pid).arg(point.x()).arg(point.y()));
    return true;
}

Workspace::ObserverId SimDesktop::addObserver(std::function<void(const WorkspaceEvent&)> observer)
{
    // Numbers only grow, so an event still queued for a removed observer cannot reach a newer one.
    const ObserverId id = nextObserverId_++;
    workspaceObservers_.insert(id, std::move(observer));
    return id;
}

void SimDesktop::removeObserver(ObserverId id) { workspaceObservers_.remove(id); }

void SimDesktop::announce(WorkspaceEvent::Kind kind, pid_t pid)
{
    WorkspaceEvent event{kind, {}};
    // The details are copied now, so observers see the application as it was at the change, even
    // if it has quit or changed again before delivery.
    if (apps_.contains(pid))
        event.application = apps_[pid].info;
    else
        event.application.pid = pid;
    // Only observers present at this moment get a task; one added before delivery misses the
    // event. Each task looks its observer up again, so one removed meanwhile is not called. The
    // desktop must outlive the queued tasks.
    for (auto id : workspaceObservers_.keys()) {
        Dispatcher::shared().main().async([this, id, event] {
            if (workspaceObservers_.contains(id))
                workspaceObservers_[id](event);
        });
    }
}

} // namespace platform::sim
