/*
 * Finds out whether a compositing manager runs from who owns one selection per screen. isRunning()
 * asks for the owner at that moment; watch() subscribes to changes through XFixes, after which
 * events read from the same connection can be tested with isOwnerChange().
 */
#include "platform/x11/Compositor.h"

#include <xcb/xfixes.h>

namespace platform::x11::Compositor {

namespace {

constexpr uint32_t kXFixesMajorVersion = 1;
constexpr uint32_t kXFixesMinorVersion = 0;
// Event codes below this one are the core protocol's; extensions get theirs from here on.
constexpr uint8_t kFirstExtensionEvent = 64;

xcb_atom_t selection(Connection& c)
{
    // Screen 0 gives _NET_WM_CM_S0. The temporary string lives until atom() has returned.
    return c.atom(QByteArray("_NET_WM_CM_S" + QByteArray::number(c.screenNumber())).constData());
}

// The returned data belongs to xcb's own cache and must not be freed.
const xcb_query_extension_reply_t* xfixes(Connection& c)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c.xcb(), &xcb_xfixes_id);
    return extension && extension->present ? extension : nullptr;
}

} // namespace

bool isRunning(Connection& c)
{
    XReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c.xcb(), xcb_get_selection_owner(c.xcb(), selection(c)), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

bool watch(Connection& c)
{
    if (!xfixes(c))
        return false;
    // The server speaks XFixes to a client only after the client said which version it knows.
    XReply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        c.xcb(), xcb_xfixes_query_version(c.xcb(), kXFixesMajorVersion, kXFixesMinorVersion), nullptr));
    if (!version)
        return false;
    // The last two cover an owner that disappears without handing the selection on.
    const uint32_t mask = XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE;
    xcb_xfixes_select_selection_input(c.xcb(), c.root(), selection(c), mask);
    // The subscription has no reply to wait for, so without a flush it could linger in the output
    // buffer.
    c.flush();
    return true;
}

bool isOwnerChange(Connection& c, const xcb_generic_event_t& event)
{
    // The mask strips the bit that marks events sent by another client.
    if ((event.response_type & 0x7f) < kFirstExtensionEvent)
        return false;
    const xcb_query_extension_reply_t* extension = xfixes(c);
    // The server assigns the extension's event codes at run time, so the code is computed from its
    // base.
    if (!extension || (event.response_type & 0x7f) != extension->first_event + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    return notify.selection == selection(c);
}

} // namespace platform::x11::Compositor
