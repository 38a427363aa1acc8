/*
 * Selects the keyboard and button events on one connection and translates them one at a time into
 * key events. Between events it keeps the set of keys held down and the last reported flags, which
 * later events draw on for repeats, made-up releases and the modifiers of a click. The caller is
 * expected to look for keymap and repeat changes first, then to try key and after it other, since
 * each returns nothing for events that are not its own. Everything here uses the connection it was
 * attached to, which must outlive it.
 */
#include "platform/x11/X11TapEvents.h"

#include "platform/x11/KeyCodes.h"
#include "platform/x11/ScreenCoordinates.h"
#include "platform/x11/XkbSetup.h"

#include <xcb/xinput.h>
#include "platform/x11/XcbXkb.h"

namespace platform::x11 {

namespace {

constexpr uint32_t kXInputMajor = 2;
constexpr uint32_t kXInputMinor = 2;
constexpr uint32_t kLeftButton = 1;

// Right Command through Function: keys that change the modifiers and type nothing.
constexpr int64_t kFirstModifierKey = 54;
constexpr int64_t kLastModifierKey = 63;

bool isModifierKey(int64_t virtualKey) { return virtualKey >= kFirstModifierKey && virtualKey <= kLastModifierKey; }

// The top bit only marks an event that a client sent with SendEvent, so it is masked off before
// comparing.
uint8_t eventCode(const xcb_generic_event_t& event) { return event.response_type & 0x7f; }

// Raw button presses from every device, delivered to the root whoever grabs the pointer.
bool watchRawButtons(Connection& connection)
{
    xcb_connection_t* c = connection.xcb();
    XReply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, kXInputMajor, kXInputMinor), nullptr));
    // The server answers with the version it will speak, which may be lower than the one asked
    // for; raw events need major version 2.
    if (!version || version->major_version < kXInputMajor)
        return false;
    // The request expects the mask words directly behind the header, which this layout provides;
    // the 1 in the header is the number of 32-bit words that follow.
    struct {
        xcb_input_event_mask_t header;
        uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    xcb_input_xi_select_events(c, connection.root(), 1, &selection.header);
    return true;
}

} // namespace

std::unique_ptr<X11TapEvents> X11TapEvents::attach(Connection& connection)
{
    if (!XkbSetup::useExtension(connection) || !watchRawButtons(connection))
        return nullptr;
    XkbSetup::detectAutoRepeat(connection);
    XkbSetup::watchState(connection);
    XkbSetup::watchKeymap(connection);
    XkbSetup::watchRepeat(connection);
    // This data belongs to the connection and must not be freed. The server assigns the event base
    // and the opcode at run time, so they are kept for telling the events apart.
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection.xcb(), &xcb_xkb_id);
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(connection.xcb(), &xcb_input_id);
    if (!xkb || !xkb->present || !xinput || !xinput->present)
        return nullptr;
    connection.flush();
    // The watches are requested before the constructor reads the keymap, so a layout change around
    // that moment brings a notice instead of going unseen.
    return std::unique_ptr<X11TapEvents>(new X11TapEvents(connection, xkb->first_event, xinput->major_opcode));
}

X11TapEvents::X11TapEvents(Connection& connection, uint8_t xkbEvent, uint8_t xinputOpcode)
    : connection_(connection),
      map_(ModifierMap::read(connection)),
      characters_(KeyCharacters::load(connection)),
      xkbEvent_(xkbEvent),
      xinputOpcode_(xinputOpcode)
{
}

std::optional<X11TapEvents::Key> X11TapEvents::key(const xcb_generic_event_t& event)
{
    const uint8_t code = eventCode(event);
    if (code != XCB_KEY_PRESS && code != XCB_KEY_RELEASE)
        return std::nullopt;
    const auto& x = reinterpret_cast<const xcb_key_press_event_t&>(event);
    // The time is returned even when there is no event, because the caller has to answer such a
    // press as well to free a frozen keyboard.
    Key result{std::nullopt, x.time};
    const auto virtualKey = KeyCodes::virtualKey(x.detail);
    if (!virtualKey || isModifierKey(*virtualKey))
        return result;
    KeyEvent key;
    key.key = *virtualKey;
    key.flags = map_.flags(x.state);
    if (code == XCB_KEY_PRESS) {
        key.type = EventType::keyDown;
        // With detectable auto-repeat a held key sends presses without releases.
        key.autorepeat = down_.contains(*virtualKey);
        // Inserted after the check for a repeat: two presses and a release of one key give
        // autorepeat false, then true, then a keyUp, after which the next press counts as a first
        // one.
        down_.insert(*virtualKey);
        // Only Shift is passed on, so other modifiers held do not change the text. If the
        // characters could not be loaded, the event goes out without text.
        if (characters_)
            key.charactersIgnoringModifiers = characters_->text(x.detail, x.state & XCB_MOD_MASK_SHIFT);
    } else {
        key.type = EventType::keyUp;
        down_.remove(*virtualKey);
    }
    result.event = key;
    return result;
}

std::optional<KeyEvent> X11TapEvents::other(const xcb_generic_event_t& event)
{
    // The keyboard extension sends all its events under one code, while XInput 2 sends its own as
    // generic events.
    if (eventCode(event) == xkbEvent_)
        return flagsChanged(event);
    if (eventCode(event) == XCB_GE_GENERIC)
        return leftMouseDown(event);
    return std::nullopt;
}

// With the key out of the held set, releaseHeldKeys does not make up a second release for it.
void X11TapEvents::forgetPress(int64_t virtualKey) { down_.remove(virtualKey); }

QList<KeyEvent> X11TapEvents::releaseHeldKeys()
{
    QList<KeyEvent> releases;
    // The set has no order, so neither do the releases; each carries the flags last reported.
    for (int64_t virtualKey : std::as_const(down_)) {
        KeyEvent release;
        release.type = EventType::keyUp;
        release.key = virtualKey;
        release.flags = flags_;
        releases.append(release);
    }
    down_.clear();
    return releases;
}

bool X11TapEvents::isKeymapChange(const xcb_generic_event_t& event) const
{
    if (eventCode(event) == XCB_MAPPING_NOTIFY)
        return reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request != XCB_MAPPING_POINTER;
    if (eventCode(event) != xkbEvent_)
        return false;
    // Every event of the keyboard extension has its subtype in the same place, so any of their
    // structs can be used to read it.
    const uint8_t type = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event).xkbType;
    return type == XCB_XKB_NEW_KEYBOARD_NOTIFY || type == XCB_XKB_MAP_NOTIFY;
}

bool X11TapEvents::isRepeatChange(const xcb_generic_event_t& event) const
{
    if (eventCode(event) != xkbEvent_)
        return false;
    const auto& controls = reinterpret_cast<const xcb_xkb_controls_notify_event_t&>(event);
    return controls.xkbType == XCB_XKB_CONTROLS_NOTIFY && (controls.changedControls & XCB_XKB_BOOL_CTRL_REPEAT_KEYS);
}

// Keys held down and the last flags survive this; only the tables that later events are translated
// with are replaced.
void X11TapEvents::rereadKeymap()
{
    map_ = ModifierMap::read(connection_);
    characters_ = KeyCharacters::load(connection_);
}

std::optional<KeyEvent> X11TapEvents::flagsChanged(const xcb_generic_event_t& event)
{
    const auto& any = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
    if (any.xkbType != XCB_XKB_STATE_NOTIFY)
        return std::nullopt;
    const uint64_t flags = map_.flags(any.mods);
    // Several X modifier states can map to the same flags; such a change is not reported.
    if (flags == flags_)
        return std::nullopt;
    flags_ = flags;
    KeyEvent changed;
    changed.type = EventType::flagsChanged;
    changed.flags = flags;
    changed.key = KeyCodes::virtualKey(any.keycode).value_or(0);
    return changed;
}

std::optional<KeyEvent> X11TapEvents::leftMouseDown(const xcb_generic_event_t& event)
{
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    // Generic events of different extensions share one code, so the opcode has to match before the
    // event type means anything.
    if (generic.extension != xinputOpcode_ || generic.event_type != XCB_INPUT_RAW_BUTTON_PRESS)
        return std::nullopt;
    const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
    if (raw.detail != kLeftButton)
        return std::nullopt;
    xcb_connection_t* c = connection_.xcb();
    // A raw press carries no position on the screen, so the pointer is asked for now, and the
    // location is where it stands when the server answers. If that fails, the press is still
    // reported, without a location set.
    XReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_.root()), nullptr));
    KeyEvent press;
    press.type = EventType::leftMouseDown;
    press.flags = flags_;
    if (pointer)
        press.location = ScreenCoordinates::fromX(QPointF(pointer->root_x, pointer->root_y),
                                                  connection_.rootSize().height());
    return press;
}

} // namespace platform::x11
