/*
 * Answers accessibility calls according to the type of element: those inside an application go to
 * the AT-SPI reader and actions, while X11 elements are read from window properties and changed
 * through window manager requests. Reads, writes and actions on X11 elements use the calling
 * thread's own connection and report cannotComplete without one. Reads then split by kind into one
 * helper each; those for applications, windows and close buttons report invalidUIElement once the
 * process or window is gone. Elements with no time-out of their own share one default, set through
 * the system-wide element.
 */
#include "platform/x11/X11Accessibility.h"

#include "platform/x11/AXNames.h"
#include "platform/x11/AXReads.h"
#include "platform/x11/AccessibilityBus.h"
#include "platform/x11/ClientReader.h"
#include "platform/x11/FrameJoin.h"
#include "platform/x11/PopupWindows.h"
#include "platform/x11/ProcessInfo.h"
#include "platform/x11/ThreadConnection.h"
#include "platform/x11/WindowElement.h"
#include "platform/x11/WindowRequests.h"
#include "platform/x11/X11Observer.h"
#include "platform/x11/atspi/AtspiActions.h"
#include "platform/x11/atspi/AtspiBus.h"
#include "platform/x11/atspi/AtspiReadPass.h"
#include "platform/x11/atspi/AtspiReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>

namespace platform::x11 {

namespace {

using Kind = WindowElement::Kind;
using atspi::AtspiElement;
// The middle word of a remote token.
constexpr uint32_t kTokenMagic = 0x636f636f;

using AXReads::failed;
using AXReads::truthOf;
using AXReads::value;

// Signal 0 delivers nothing and only tests the pid. EPERM means the process exists but may not be
// signalled. The guard keeps out 0 and negative values, which kill() takes as process groups.
bool processExists(pid_t pid)
{
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

QString subroleOf(const ClientInfo& w)
{
    // Asked first, so the signs of a dialog count only for windows this test turns down.
    if (w.isStandard())
        return AXNames::standardWindow;
    if (w.type == WindowType::dialog || w.transientFor || w.state.modal)
        return AXNames::dialog;
    return AXNames::floatingWindow;
}

// What is inside the window: its AT-SPI frame's children; absent when no frame shows it.
std::optional<QList<Element>> insideOf(Connection& c, const ClientInfo& w, int timeoutMs)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<atspi::ObjectRef> frame = FrameJoin::frameOf(w, c.rootSize().height(), timeoutMs);
        if (!frame)
            return std::nullopt;
        // An error other than a vanished frame gives an empty list, not an absent one, so
        // copyWindow does not offer the close button in place of a tree that merely failed to
        // answer.
        AXRead read = atspi::AtspiReader::children(*frame, AtspiElement::kUnknownRole, *w.pid, w.window, timeoutMs);
        if (read.error == AXError::success)
            return std::get<QList<Element>>(*read.value);
        // The frame remembered for the window went away (the browser restarted): join again, once.
        if (read.error != AXError::invalidUIElement)
            return QList<Element>{};
        // Without this the second attempt could be given the same dead frame again.
        FrameJoin::forget(w.window);
    }
    // Both frames vanished while being read; the caller treats the window as one without a frame.
    return std::nullopt;
}

AXRead copyToolkitName(pid_t pid, int timeoutMs)
{
    // A process may have several applications on the bus; the first that answers gives the name.
    // Each call is handed the full time-out, so the whole loop may take longer than `timeoutMs`.
    for (const atspi::ObjectRef& application : atspi::AtspiBus::applicationsOf(pid, timeoutMs)) {
        atspi::CallResult name =
            atspi::AtspiBus::property(application, atspi::AtspiBus::application, QStringLiteral("ToolkitName"), timeoutMs);
        if (name.ok())
            return value(name.first().toString());
    }
    return failed(AXError::noValue);
}

AXRead copySystemWide(Connection& c, const QString& attribute)
{
    if (attribute == AXNames::role)
        return value(AXNames::systemWideRole);
    if (attribute != AXNames::focusedApplication)
        return failed(AXError::attributeUnsupported);
    ClientReader reader(c);
    auto active = reader.activeWindow();
    // The property may be readable and still name no window, as when nothing has the focus.
    if (!active.ok() || *active.value == XCB_WINDOW_NONE)
        return failed(AXError::noValue);
    auto pid = reader.pid(*active.value);
    return pid.ok() ? value(WindowElement::application(*pid.value)) : failed(AXError::noValue);
}

AXRead copyApplication(Connection& c, pid_t pid, const QString& attribute, int timeoutMs)
{
    if (!processExists(pid))
        return failed(AXError::invalidUIElement);
    if (attribute == AXNames::role)
        return value(AXNames::applicationRole);
    // Role, toolkit name and title are settled before the windows are read, as none of them needs
    // the window list.
    if (attribute == AXNames::toolkitName)
        return copyToolkitName(pid, timeoutMs);
    if (attribute == AXNames::title) {
        auto name = ProcessInfo::commandName(pid);
        return name ? value(*name) : failed(AXError::noValue);
    }
    ClientReader reader(c);
    // A failed read is replaced by no window and desktop 0 instead of failing the call, so
    // attributes that do not depend on it still get an answer.
    const xcb_window_t active = reader.activeWindow().value.value_or(XCB_WINDOW_NONE);
    const uint32_t desktop = reader.currentDesktop().value.value_or(0);
    const QList<ClientInfo> windows = reader.windowsOf(pid, ClientReader::Order::frontToBack);
    if (attribute == AXNames::windows || attribute == AXNames::children) {
        // `here` keeps the descriptions behind `shown`, because the popup lookup below needs more
        // than the elements.
        QList<ClientInfo> here;
        QList<Element> shown;
        for (const ClientInfo& w : windows) {
            if (w.isOnDesktop(desktop)) {
                here.append(w);
                shown.append(WindowElement::window(pid, w.window));
            }
        }
        // Its children are also the menus and bubbles it shows, which are no windows to switch to.
        if (attribute == AXNames::children)
            shown.append(PopupWindows::of(c, pid, here, timeoutMs));
        return value(shown);
    }
    if (attribute == AXNames::focusedWindow || attribute == AXNames::mainWindow) {
        // The active window when it is this application's and shown here, else the one it used
        // last. A dialog in front stands for the window it belongs to.
        QHash<xcb_window_t, xcb_window_t> transientFor;
        // Owners are recorded for windows on every desktop; the test for the current desktop comes
        // only after the owner is known.
        for (const ClientInfo& w : windows)
            transientFor.insert(w.window, w.transientFor.value_or(XCB_WINDOW_NONE));
        const xcb_window_t focused = transientOwner(active, transientFor);
        auto it = std::find_if(windows.begin(), windows.end(),
                               [&](const ClientInfo& w) { return w.window == focused && w.isOnDesktop(desktop); });
        // The list runs front to back, so this is the application's frontmost window on the
        // desktop. It is also the answer when another application is active, since `focused` then
        // matches nothing in the list.
        if (it == windows.end())
            it = std::find_if(windows.begin(), windows.end(), [&](const ClientInfo& w) { return w.isOnDesktop(desktop); });
        return it != windows.end() ? value(WindowElement::window(pid, it->window)) : failed(AXError::noValue);
    }
    // Compares the active window itself, not its owner, so a dialog of this application also makes
    // it frontmost.
    if (attribute == AXNames::frontmost)
        return value(std::any_of(windows.begin(), windows.end(), [&](const ClientInfo& w) { return w.window == active; }));
    if (attribute == AXNames::hidden) {
        // all_of holds for an empty list, so without the first test an application with no windows
        // would count as hidden.
        return value(!windows.isEmpty()
                     && std::all_of(windows.begin(), windows.end(), [](const ClientInfo& w) { return w.state.hidden; }));
    }
    return failed(AXError::attributeUnsupported);
}

AXRead copyWindow(Connection& c, const WindowElement& e, const QString& attribute, int timeoutMs)
{
    ClientReader reader(c);
    // The window store reads these two of every window at each session start: one request
    // each, not the fourteen of a whole description.
    if (attribute == AXNames::role) {
        // Only the status matters here: a window that is not viewable, such as a minimized one,
        // still has its role.
        if (reader.viewable(e.window()).status == XStatus::badWindow)
            return failed(AXError::invalidUIElement);
        return value(AXNames::windowRole);
    }
    if (attribute == AXNames::minimized) {
        const XRead<ClientState> state = reader.state(e.window());
        if (state.status == XStatus::badWindow)
            return failed(AXError::invalidUIElement);
        return value(state.value.value_or(ClientState{}).hidden);
    }
    // The remaining attributes share one full description. value(0) gives a default ClientInfo if
    // the list comes back empty, where indexing would be out of range.
    const ClientInfo w = reader.describe({e.window()}).value(0);
    if (!w.exists)
        return failed(AXError::invalidUIElement);
    if (attribute == AXNames::subrole)
        return value(subroleOf(w));
    if (attribute == AXNames::title)
        return value(w.title.value_or(QString()));
    // An unreadable active window is an empty optional, which equals no window id, so the answer
    // is then false.
    if (attribute == AXNames::main || attribute == AXNames::focused)
        return value(reader.activeWindow().value == e.window());
    if (attribute == AXNames::closeButton)
        return w.allowed.close ? value(WindowElement::closeButton(e.pid(), e.window())) : failed(AXError::noValue);
    if (attribute == AXNames::children) {
        // A window that shows an accessible frame has the frame's children (none when the
        // application builds no tree); one that shows none has its close button.
        if (std::optional<QList<Element>> inside = insideOf(c, w, timeoutMs))
            return value(*inside);
        QList<Element> children;
        if (w.allowed.close)
            children.append(WindowElement::closeButton(e.pid(), e.window()));
        return value(children);
    }
    if (attribute == AXNames::parent)
        return value(WindowElement::application(e.pid()));
    // The frame's y counts from the bottom of the root. With a root 1080 high, a frame at y 200
    // and 300 high has its top at 1080 - (200 + 300) = 580.
    if (attribute == AXNames::position || attribute == AXNames::size) {
        if (!w.frame)
            return failed(AXError::noValue);
        // Element positions count from the top left of the main screen, as the window list's bounds do.
        const double top = c.rootSize().height() - (w.frame->y() + w.frame->height());
        if (attribute == AXNames::position)
            return value(QPointF(w.frame->x(), top));
        return value(w.frame->size());
    }
    return failed(AXError::attributeUnsupported);
}

AXRead copyCloseButton(Connection& c, const WindowElement& e, const QString& attribute)
{
    // The button has no X window of its own; it exists as long as the window it closes.
    if (ClientReader(c).viewable(e.window()).status == XStatus::badWindow)
        return failed(AXError::invalidUIElement);
    if (attribute == AXNames::role)
        return value(AXNames::buttonRole);
    if (attribute == AXNames::subrole)
        return value(AXNames::closeButtonSubrole);
    if (attribute == AXNames::parent)
        return value(WindowElement::window(e.pid(), e.window()));
    return failed(AXError::attributeUnsupported);
}

const WindowElement* windowElement(const Element& element)
{
    return element.as<WindowElement>();
}

// The element a command acts on and this thread's connection, or why there is none.
struct Target {
    const WindowElement* element;
    Connection* connection;
    AXError error;
};

// Accepts X11 elements only, so callers must handle AT-SPI elements beforehand. The element is
// filled in even when the connection is null: test `error` before using `connection`. The element
// pointer is borrowed and must not outlive the handle passed in.
Target target(const Element& element)
{
    const WindowElement* e = windowElement(element);
    if (!e)
        return {nullptr, nullptr, AXError::illegalArgument};
    Connection* c = ThreadConnection::get();
    return {e, c, c ? AXError::success : AXError::cannotComplete};
}

} // namespace

Element X11Accessibility::systemWide()
{
    return WindowElement::systemWide();
}

Element X11Accessibility::application(pid_t pid)
{
    return WindowElement::application(pid);
}

AXError X11Accessibility::setTimeout(const Element& element, Seconds timeout)
{
    if (timeout < 0)
        return AXError::illegalArgument;
    // Stored on the element itself, where timeoutMs() finds it; a stored 0 falls back to the
    // default.
    if (const AtspiElement* inside = element.as<AtspiElement>()) {
        inside->setTimeout(timeout);
        return AXError::success;
    }
    const WindowElement* e = windowElement(element);
    if (!e)
        return AXError::illegalArgument;
    // Window-level elements are answered by the X server, which never keeps them waiting;
    // the system-wide time-out is every other element's default (0 restores the built-in one).
    if (e->kind() == Kind::systemWide)
        defaultTimeout_ = timeout > 0 ? timeout : kDefaultTimeout;
    return AXError::success;
}

int X11Accessibility::timeoutMs(const Element& element) const
{
    const AtspiElement* inside = element.as<AtspiElement>();
    const Seconds own = inside ? inside->timeout() : 0;
    // Seconds become whole milliseconds, at least 1: 0.25 gives 250, while 0.0002 rounds to 0 and
    // is raised to 1.
    return std::max(1, int(std::lround((own > 0 ? own : defaultTimeout_.load()) * 1000)));
}

AXRead X11Accessibility::copy(const Element& element, const QString& attribute)
{
    // AT-SPI elements are dealt with before a connection is fetched, so they can be read even when
    // the X server cannot be reached.
    if (const AtspiElement* inside = element.as<AtspiElement>())
        return atspi::AtspiReader::copy(*inside, attribute, timeoutMs(element));
    const WindowElement* e = windowElement(element);
    if (!e)
        return failed(AXError::illegalArgument);
    Connection* c = ThreadConnection::get();
    if (!c)
        return failed(AXError::cannotComplete);
    switch (e->kind()) {
    case Kind::systemWide:
        return copySystemWide(*c, attribute);
    case Kind::application:
        return copyApplication(*c, e->pid(), attribute, timeoutMs(element));
    case Kind::window:
        return copyWindow(*c, *e, attribute, timeoutMs(element));
    case Kind::closeButton:
        return copyCloseButton(*c, *e, attribute);
    }
    return failed(AXError::failure);
}

AXError X11Accessibility::set(const Element& element, const QString& attribute, const AXValue& v)
{
    if (const AtspiElement* inside = element.as<AtspiElement>())
        return atspi::AtspiActions::set(*inside, attribute, v, timeoutMs(element));
    const auto [e, c, error] = target(element);
    if (error != AXError::success)
        return error;
    // The value is judged before the attribute, so a value with no truth reading is an illegal
    // argument even for an attribute that is not supported.
    const std::optional<bool> on = truthOf(v);
    if (!on)
        return AXError::illegalArgument;
    WindowRequests requests(*c);
    ClientReader reader(*c);
    if (e->kind() == Kind::window) {
        // The requests below bring back no reply, so a window that is gone has to be noticed here.
        if (reader.viewable(e->window()).status == XStatus::badWindow)
            return AXError::invalidUIElement;
        if (attribute == AXNames::minimized) {
            *on ? requests.iconify(e->window()) : requests.uniconify(e->window());
            return AXError::success;
        }
        if (attribute == AXNames::main || attribute == AXNames::focused) {
            // Setting false is accepted without effect, as no request here takes the focus away.
            // Success means the request was made, not that the window manager followed it.
            if (*on)
                requests.activate(e->window());
            return AXError::success;
        }
        return AXError::attributeUnsupported;
    }
    if (e->kind() == Kind::application && attribute == AXNames::frontmost) {
        if (!processExists(e->pid()))
            return AXError::invalidUIElement;
        if (!*on)
            return AXError::success;
        // Windows on other desktops are included, so bringing the application forward may switch
        // desktops through activate().
        const QList<ClientInfo> windows = ClientReader(*c).windowsOf(e->pid(), ClientReader::Order::frontToBack);
        if (windows.isEmpty())
            return AXError::cannotComplete;
        requests.activate(windows.first().window);
        return AXError::success;
    }
    return AXError::attributeUnsupported;
}

AXError X11Accessibility::perform(const Element& element, const QString& action)
{
    if (const AtspiElement* inside = element.as<AtspiElement>()) {
        // Cancel is kept apart because it goes through the popup code, which needs the X
        // connection as well as the element.
        if (action != AXNames::cancel)
            return atspi::AtspiActions::perform(*inside, action, timeoutMs(element));
        Connection* c = ThreadConnection::get();
        return c ? PopupWindows::cancel(*c, *inside, timeoutMs(element)) : AXError::cannotComplete;
    }
    const auto [e, c, error] = target(element);
    if (error != AXError::success)
        return error;
    // Each X11 kind has at most one action: a window can be raised and a close button pressed.
    // Every other pairing is unsupported.
    const bool raising = e->kind() == Kind::window && action == AXNames::raise;
    const bool closing = e->kind() == Kind::closeButton && action == AXNames::press;
    if (!raising && !closing)
        return AXError::actionUnsupported;
    WindowRequests requests(*c);
    // activate() notices a missing window by itself, while close() returns nothing, hence the
    // separate check before closing.
    if (raising)
        return requests.activate(e->window()) ? AXError::success : AXError::invalidUIElement;
    if (ClientReader(*c).viewable(e->window()).status == XStatus::badWindow)
        return AXError::invalidUIElement;
    requests.close(e->window());
    return AXError::success;
}

std::optional<uint32_t> X11Accessibility::windowNumber(const Element& element)
{
    const WindowElement* e = windowElement(element);
    // A close button carries a window id too, but is refused: the number stands for the window
    // element only.
    if (!e || e->kind() != Kind::window)
        return std::nullopt;
    return e->window();
}

pid_t X11Accessibility::pid(const Element& element)
{
    if (const AtspiElement* inside = element.as<AtspiElement>())
        return inside->pid();
    const WindowElement* e = windowElement(element);
    // 0 stands for no process, both for the system-wide element and for an element of another
    // type.
    return e ? e->pid() : 0;
}

std::optional<Element> X11Accessibility::elementAt(const Element& application, QPointF point)
{
    const pid_t process = pid(application);
    // Turns away the system-wide element, whose pid is 0, since the search runs within one
    // process.
    if (process <= 0)
        return std::nullopt;
    const std::optional<atspi::ObjectRef> hit =
        atspi::AtspiReader::objectAt(process, point.toPoint(), timeoutMs(application));
    // The hit is made without a window id, because the search returns only the object.
    return hit ? std::optional(AtspiElement::make(*hit, process, XCB_WINDOW_NONE)) : std::nullopt;
}

std::function<std::optional<Element>(const RemoteToken&)> X11Accessibility::remoteTokenConstructor()
{
    // Captures nothing, so the function may outlive this object. The connection is fetched at each
    // call and belongs to the thread that resolves the token.
    return [](const RemoteToken& token) -> std::optional<Element> {
        int32_t pid = 0;
        uint32_t magic = 0;
        uint64_t number = 0;
        // Reads the pid from bytes 0 to 3, the magic from 8 to 11 and the number from 12 to 19, so
        // a token needs at least 20 bytes; bytes 4 to 7 are not looked at. memcpy is used because
        // offset 12 is not aligned for a 64-bit value.
        std::memcpy(&pid, token.data(), sizeof pid);
        std::memcpy(&magic, token.data() + 8, sizeof magic);
        std::memcpy(&number, token.data() + 12, sizeof number);
        Connection* c = ThreadConnection::get();
        if (!c || magic != kTokenMagic || pid <= 0)
            return std::nullopt;
        const QList<ClientInfo> windows = ClientReader(*c).windowsOf(pid, ClientReader::Order::mapped);
        // The number is an index into the process's windows in mapped order, not a window id. With
        // two windows, 0 and 1 are valid and 2 is refused.
        if (number >= uint64_t(windows.size()))
            return std::nullopt;
        return WindowElement::window(pid, windows[qsizetype(number)].window);
    };
}

ObserverCreation X11Accessibility::createObserver(pid_t pid, ObserverCallback callback)
{
    // An empty callback is refused here, so the observer is only ever built with one it can call.
    if (!processExists(pid) || !callback)
        return {AXError::illegalArgument, nullptr};
    return {AXError::success, std::make_unique<X11Observer>(pid, std::move(callback))};
}

void X11Accessibility::beginReadPass()
{
    atspi::AtspiReadPass::begin();
}

void X11Accessibility::endReadPass()
{
    atspi::AtspiReadPass::end();
}

void X11Accessibility::readChildrenAhead(const QList<Element>& parents)
{
    QList<atspi::AtspiReader::Parent> inside;
    // Read together, the calls wait as long as the most patient of the elements would alone.
    int waitMs = 0;
    for (const Element& parent : parents) {
        // X11 elements are passed over; only AT-SPI parents are read ahead.
        if (const AtspiElement* e = parent.as<AtspiElement>()) {
            inside.append({e->object(), e->cachedRole(), e->pid(), e->window()});
            // For parents with time-outs of 250 and 1000 ms the joint read may wait 1000.
            waitMs = std::max(waitMs, timeoutMs(parent));
        }
    }
    if (!inside.isEmpty())
        atspi::AtspiReader::readChildrenAhead(inside, waitMs);
}

bool X11Accessibility::isTrusted(bool prompt)
{
    // Without an accessibility bus there is nothing to grant: window-level elements come
    // from X11, which needs no permission.
    const std::optional<bool> enabled = AccessibilityBus::isEnabled();
    if (!enabled)
        return true;
    // The bus is switched on only when prompting was asked for, and the setting is kept for later
    // logins only if switching it on worked.
    if (!*enabled && prompt && AccessibilityBus::enable())
        AccessibilityBus::keepOnAtLogin();
    // This is the state found on entry: a call that has just enabled the bus still returns false,
    // and a later call sees the change.
    return *enabled;
}

} // namespace platform::x11
