#include "platform/x11/PopupWindows.h"

#include "platform/x11/ClientReader.h"
#include "platform/x11/FrameJoin.h"
#include "platform/x11/KeyCodes.h"
#include "platform/x11/ScreenCoordinates.h"
#include "platform/x11/atspi/AtspiReader.h"
#include "platform/x11/atspi/AtspiRoles.h"

#include <xcb/xtest.h>

namespace platform::x11::PopupWindows {

namespace {

using atspi::AtspiBus::call;
using atspi::AtspiElement;
using atspi::CallResult;
using atspi::ObjectRef;

// A menu lies a few containers below its frame (a menu bar and panels in Chromium).
constexpr int kMenuDepth = 5;
constexpr int kMenuSearchLimit = 24;
// A parent chain longer than this does not lead to a frame.
constexpr int kFrameDepth = 12;
// The key that closes a menu or a bubble (a mac virtual key code).
constexpr int64_t kEscapeKey = 53;

QList<ObjectRef> childrenOf(const ObjectRef& object, int timeoutMs)
{
    CallResult result = call(object, atspi::AtspiBus::accessible, QStringLiteral("GetChildren"), {}, timeoutMs);
    return result.ok() ? atspi::AtspiBus::objectsOf(result.first()) : QList<ObjectRef>{};
}

std::optional<int> roleOf(const ObjectRef& object, int timeoutMs)
{
    CallResult role = call(object, atspi::AtspiBus::accessible, QStringLiteral("GetRole"), {}, timeoutMs);
    return role.ok() ? std::optional(int(role.first().toUInt())) : std::nullopt;
}

bool isMenu(int role)
{
    return role == atspi::AtspiRole::menu || role == atspi::AtspiRole::popupMenu;
}

// The menu a frame holds, found breadth first not far below it.
std::optional<ObjectRef> menuIn(const ObjectRef& frame, int timeoutMs)
{
    QList<std::pair<ObjectRef, int>> queue;
    for (const ObjectRef& child : childrenOf(frame, timeoutMs))
        queue.append({child, 1});
    for (int examined = 0; !queue.isEmpty() && examined < kMenuSearchLimit; ++examined) {
        const auto [object, depth] = queue.takeFirst();
        const std::optional<int> role = roleOf(object, timeoutMs);
        if (role && isMenu(*role))
            return object;
        if (depth < kMenuDepth) {
            for (const ObjectRef& child : childrenOf(object, timeoutMs))
                queue.append({child, depth + 1});
        }
    }
    return std::nullopt;
}

// The window the popup shows over: the active one when it does, else the front-most.
xcb_window_t ownerOf(const QRectF& popup, const QList<ClientInfo>& windows, xcb_window_t active)
{
    xcb_window_t owner = XCB_WINDOW_NONE;
    for (const ClientInfo& w : windows) {
        if (!w.frame || !w.frame->intersects(popup))
            continue;
        if (w.window == active)
            return w.window;
        if (owner == XCB_WINDOW_NONE)
            owner = w.window;
    }
    return owner;
}

// The top-level frame the object lies in: itself when it is one.
std::optional<ObjectRef> frameAbove(const ObjectRef& object, int timeoutMs)
{
    ObjectRef current = object;
    for (int depth = 0; depth < kFrameDepth && !current.isNull(); ++depth) {
        const std::optional<int> role = roleOf(current, timeoutMs);
        if (role && atspi::AtspiRole::isWindow(*role))
            return current;
        CallResult parent = atspi::AtspiBus::property(current, atspi::AtspiBus::accessible, QStringLiteral("Parent"), timeoutMs);
        if (!parent.ok())
            return std::nullopt;
        current = atspi::AtspiBus::objectOf(parent.first());
    }
    return std::nullopt;
}

// Whether a posted key would go by the focus: while a client holds the whole keyboard (the
// switcher during a session), every key goes to that client instead. Tried by taking the
// keyboard for a moment, which fails while another client has it.
bool keyboardIsFree(Connection& c)
{
    XReply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(
        c.xcb(), xcb_grab_keyboard(c.xcb(), 0, c.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    if (!reply || reply->status != XCB_GRAB_STATUS_SUCCESS)
        return false;
    xcb_ungrab_keyboard(c.xcb(), XCB_CURRENT_TIME);
    return true;
}

void tap(Connection& c, uint8_t keycode)
{
    xcb_test_fake_input(c.xcb(), XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c.xcb(), XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    c.flush();
}

} // namespace

QList<Element> of(Connection& c, pid_t pid, const QList<ClientInfo>& windows, int timeoutMs)
{
    const int height = c.rootSize().height();
    const xcb_window_t active = ClientReader(c).activeWindow().value.value_or(XCB_WINDOW_NONE);
    QList<ObjectRef> joined;
    for (const ClientInfo& w : windows) {
        if (std::optional<ObjectRef> frame = FrameJoin::frameOf(w, height, timeoutMs))
            joined.append(*frame);
    }
    QList<Element> popups;
    for (const ObjectRef& application : atspi::AtspiBus::applicationsOf(pid, timeoutMs)) {
        for (const ObjectRef& frame : childrenOf(application, timeoutMs)) {
            if (joined.contains(frame))
                continue;
            const std::optional<int> role = roleOf(frame, timeoutMs);
            const atspi::AtspiReader::States states = atspi::AtspiReader::states(frame, timeoutMs);
            if (!role || !atspi::AtspiRole::isWindow(*role) || states.error != AXError::success
                || !states.has(atspi::AtspiState::visible))
                continue;
            const auto [error, extents] = atspi::AtspiReader::extents(frame, timeoutMs);
            if (error != AXError::success || extents.isEmpty())
                continue;
            const xcb_window_t owner = ownerOf(ScreenCoordinates::fromX(extents, height), windows, active);
            popups.append(AtspiElement::make(menuIn(frame, timeoutMs).value_or(frame), pid, owner));
        }
    }
    return popups;
}

AXError cancel(Connection& c, const AtspiElement& popup, int timeoutMs)
{
    if (popup.window() == XCB_WINDOW_NONE)
        return AXError::cannotComplete;
    const std::optional<ObjectRef> frame = frameAbove(popup.object(), timeoutMs);
    if (!frame)
        return AXError::invalidUIElement;
    const atspi::AtspiReader::States states = atspi::AtspiReader::states(*frame, timeoutMs);
    if (states.error != AXError::success)
        return states.error;
    const std::optional<uint8_t> escape = KeyCodes::xKeycode(kEscapeKey);
    // Checked last, right before the key goes: the keyboard must be where the popup is.
    if (!escape || !states.has(atspi::AtspiState::active) || ClientReader(c).activeWindow().value != popup.window()
        || !keyboardIsFree(c))
        return AXError::cannotComplete;
    tap(c, *escape);
    return AXError::success;
}

} // namespace platform::x11::PopupWindows
