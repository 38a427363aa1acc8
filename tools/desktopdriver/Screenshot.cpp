/*
 * Copies a rectangle of the root window's pixels into an image that owns its memory.
 */
#include "desktopdriver/Screenshot.h"

namespace {
constexpr uint8_t kDepth = 24;
constexpr uint32_t kAllPlanes = ~0u;
constexpr int kBytesPerPixel = 4;
} // namespace

QImage Screenshot::grab(platform::x11::Connection& x, const QRect& area)
{
    xcb_connection_t* c = x.xcb();
    if (x.screen()->root_depth != kDepth || area.isEmpty())
        return {};
    const auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), int16_t(area.x()), int16_t(area.y()),
                                      uint16_t(area.width()), uint16_t(area.height()), kAllPlanes);
    platform::x11::XReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(c, cookie, nullptr));
    // The length shows whether pixels really take four bytes each: a 10 by 2 area must give 80.
    if (!reply || xcb_get_image_data_length(reply.get()) != area.width() * area.height() * kBytesPerPixel)
        return {};
    // 24-bit colour in 32-bit pixels, blue first in memory: Qt's RGB32 on this machine.
    const QImage borrowed(xcb_get_image_data(reply.get()), area.width(), area.height(), area.width() * kBytesPerPixel,
                          QImage::Format_RGB32);
    // The borrowed image only points into the reply's memory, which does not outlive this call, so
    // the pixels are copied out.
    return borrowed.copy();
}
