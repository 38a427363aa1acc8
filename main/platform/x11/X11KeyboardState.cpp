/*
 * Answers questions about the keyboard by a request and a wait for its reply on a connection of
 * its own. One mutex covers both the requests and the modifier map, so a reread of the map cannot
 * collide with a thread that is translating flags. When the server gives no reply, each query
 * falls back to a fixed answer.
 */
#include "platform/x11/X11KeyboardState.h"

#include "platform/x11/KeyCodes.h"
#include "platform/x11/XkbSetup.h"

#include "platform/x11/XcbXkb.h"

namespace platform::x11 {

namespace {
// The X server's own defaults, for a server that will not tell.
constexpr Seconds kDefaultRepeatDelay = 0.660;
constexpr Seconds kDefaultRepeatInterval = 0.040;
// XKB gives its repeat times in milliseconds; a delay of 660 becomes 0.66 seconds.
constexpr double kMillisecond = 0.001;
constexpr int kKeymapBits = 8;
} // namespace

std::unique_ptr<X11KeyboardState> X11KeyboardState::open(const QByteArray& display)
{
    auto connection = Connection::open(display);
    // The extension has to be agreed on with the server before any XKB request is made on this
    // connection.
    if (!connection || !XkbSetup::useExtension(*connection))
        return nullptr;
    return std::unique_ptr<X11KeyboardState>(new X11KeyboardState(std::move(connection)));
}

// The map is read through the member, not the moved-from parameter, which relies on connection_
// being declared before map_.
X11KeyboardState::X11KeyboardState(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)), map_(ModifierMap::read(*connection_))
{
}

uint64_t X11KeyboardState::flags() const
{
    std::lock_guard guard(lock_);
    xcb_connection_t* c = connection_->xcb();
    XReply<xcb_xkb_get_state_reply_t> state(
        xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    // Without a reply no modifier counts as held.
    return state ? map_.flags(state->mods) : 0;
}

bool X11KeyboardState::isKeyDown(int64_t virtualKey) const
{
    const auto keycode = KeyCodes::xKeycode(virtualKey);
    if (!keycode)
        return false;
    std::lock_guard guard(lock_);
    xcb_connection_t* c = connection_->xcb();
    XReply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    // The keymap has one bit per keycode, lowest bit first: keycode 38 is bit 6 of byte 4.
    return keymap && (keymap->keys[*keycode / kKeymapBits] & (1u << (*keycode % kKeymapBits)));
}

KeyRepeatRate X11KeyboardState::keyRepeat() const
{
    std::lock_guard guard(lock_);
    return readKeyRepeat(*connection_);
}

// Takes no lock, since the connection may be the caller's; keyRepeat holds the mutex around it for
// the object's own.
KeyRepeatRate X11KeyboardState::readKeyRepeat(Connection& connection)
{
    xcb_connection_t* c = connection.xcb();
    XReply<xcb_xkb_get_controls_reply_t> controls(
        xcb_xkb_get_controls_reply(c, xcb_xkb_get_controls(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    if (!controls)
        return {kDefaultRepeatDelay, kDefaultRepeatInterval};
    return {controls->repeatDelay * kMillisecond, controls->repeatInterval * kMillisecond};
}

void X11KeyboardState::rereadModifierMap()
{
    std::lock_guard guard(lock_);
    map_ = ModifierMap::read(*connection_);
}

} // namespace platform::x11
