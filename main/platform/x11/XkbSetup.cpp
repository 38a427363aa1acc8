/*
 * Sends the XKB requests that prepare one X connection for keyboard handling. The two functions
 * that return bool wait for the server's reply and report whether it granted the request; the
 * three watch functions only select events, without waiting or reporting anything. Each selection
 * names its own event types, so the watches can be combined in any order on one connection.
 */
#include "platform/x11/XkbSetup.h"

#include "platform/x11/XcbXkb.h"

namespace platform::x11::XkbSetup {

bool useExtension(Connection& connection)
{
    xcb_connection_t* c = connection.xcb();
    XReply<xcb_xkb_use_extension_reply_t> reply(xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    // An error or a lost connection gives a null reply, which counts as unsupported.
    return reply && reply->supported;
}

bool detectAutoRepeat(Connection& connection)
{
    xcb_connection_t* c = connection.xcb();
    const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    // The flag is passed twice: first as the mask of flags to change, then as their new value.
    XReply<xcb_xkb_per_client_flags_reply_t> reply(xcb_xkb_per_client_flags_reply(
        c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
    // The reply carries the flags now in force, so a server that left this one off gives false.
    return reply && (reply->value & flag);
}

void watchState(Connection& connection)
{
    const uint16_t events = XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    const uint16_t details = XCB_XKB_STATE_PART_MODIFIER_STATE | XCB_XKB_STATE_PART_MODIFIER_BASE |
                             XCB_XKB_STATE_PART_MODIFIER_LATCH | XCB_XKB_STATE_PART_MODIFIER_LOCK;
    // Each part is marked as affected and switched on, so changes of the layout group alone send
    // no event.
    xcb_xkb_select_events_details_t selection{};
    selection.affectState = details;
    selection.stateDetails = details;
    xcb_xkb_select_events_aux(connection.xcb(), XCB_XKB_ID_USE_CORE_KBD, events, 0, 0, 0, 0, &selection);
}

void watchKeymap(Connection& connection)
{
    const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    const uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP;
    xcb_xkb_select_events_details_t selection{};
    selection.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    selection.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    // Map parts travel as arguments of their own, first the mask and then the values, while the
    // keyboard details go in the selection.
    xcb_xkb_select_events_aux(connection.xcb(), XCB_XKB_ID_USE_CORE_KBD, events, 0, 0, mapParts, mapParts, &selection);
}

void watchRepeat(Connection& connection)
{
    const uint16_t events = XCB_XKB_EVENT_TYPE_CONTROLS_NOTIFY;
    xcb_xkb_select_events_details_t selection{};
    selection.affectCtrls = XCB_XKB_BOOL_CTRL_REPEAT_KEYS;
    selection.ctrlDetails = XCB_XKB_BOOL_CTRL_REPEAT_KEYS;
    xcb_xkb_select_events_aux(connection.xcb(), XCB_XKB_ID_USE_CORE_KBD, events, 0, 0, 0, 0, &selection);
}

} // namespace platform::x11::XkbSetup
