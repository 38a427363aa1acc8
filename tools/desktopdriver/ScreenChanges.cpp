#include "desktopdriver/ScreenChanges.h"

#include <xcb/damage.h>

using platform::x11::XReply;

std::unique_ptr<ScreenChanges> ScreenChanges::watch(platform::x11::Connection& x)
{
    xcb_connection_t* c = x.xcb();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_damage_id);
    if (!extension || !extension->present)
        return nullptr;
    // The server takes no other DAMAGE request before the version is agreed.
    XReply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
        c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
    if (!version)
        return nullptr;
    // Every window draws into the screen's pixels, so the root's damage is all drawing;
    // each rectangle is reported as it comes, with nothing to acknowledge.
    const uint32_t damage = xcb_generate_id(c);
    xcb_damage_create(c, damage, x.root(), XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    x.flush();
    return std::unique_ptr<ScreenChanges>(new ScreenChanges(x, extension->first_event, damage));
}

ScreenChanges::~ScreenChanges()
{
    if (!x_.hasFailed()) {
        xcb_damage_destroy(x_.xcb(), damage_);
        x_.flush();
    }
}

std::optional<QRect> ScreenChanges::changeIn(const xcb_generic_event_t& event) const
{
    if ((event.response_type & 0x7f) != firstEvent_ + XCB_DAMAGE_NOTIFY)
        return std::nullopt;
    const auto& notify = reinterpret_cast<const xcb_damage_notify_event_t&>(event);
    if (notify.damage != damage_)
        return std::nullopt;
    return QRect(notify.area.x, notify.area.y, notify.area.width, notify.area.height);
}
