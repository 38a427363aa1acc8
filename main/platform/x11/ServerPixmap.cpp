/*
 * Copies a pixmap from the X server along with what is needed to decode its pixels. read() first
 * asks for size and depth, then takes the pixel format, byte order and colour masks from the
 * connection's setup data, and fetches the bits last. Any step that fails gives no value, so a
 * result has both its layout and its bits.
 */
#include "platform/x11/ServerPixmap.h"

namespace platform::x11 {

namespace {

// How the server lays out pixels of `depth` in Z format; absent when it names no format for it.
std::optional<xcb_format_t> formatOf(Connection& c, uint8_t depth)
{
    const xcb_setup_t* setup = xcb_get_setup(c.xcb());
    // Depth and storage size differ: pixels of depth 24 are commonly stored in 32 bits, so the
    // size has to be looked up.
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            return *it.data;
    }
    return std::nullopt;
}

// The root window's visual, which gives the colour masks of pixels of the screen's depth.
const xcb_visualtype_t* rootVisual(Connection& c)
{
    // Visuals are listed under their depths, hence two loops. The pointer returned leads into the
    // connection's setup data and must not be freed.
    for (auto depth = xcb_screen_allowed_depths_iterator(c.screen()); depth.rem; xcb_depth_next(&depth)) {
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem; xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id == c.screen()->root_visual)
                return visual.data;
        }
    }
    return nullptr;
}

// A reply, or none; an error (the pixmap is gone) is dropped rather than left among the events.
template <class Reply, class Fetch>
XReply<Reply> answer(Fetch fetch)
{
    xcb_generic_error_t* error = nullptr;
    XReply<Reply> reply(fetch(&error));
    // The error stays null on success, which free accepts.
    std::free(error);
    return reply;
}

} // namespace

std::optional<ServerPixmap> ServerPixmap::read(Connection& c, xcb_pixmap_t pixmap)
{
    const auto geometry = answer<xcb_get_geometry_reply_t>(
        [&](xcb_generic_error_t** e) { return xcb_get_geometry_reply(c.xcb(), xcb_get_geometry(c.xcb(), pixmap), e); });
    // Depth 1 needs no colour masks, and the root visual's masks fit only its own depth; pixels of
    // another depth could not be decoded.
    if (!geometry || (geometry->depth != 1 && geometry->depth != c.screen()->root_depth))
        return std::nullopt;
    const std::optional<xcb_format_t> format = formatOf(c, geometry->depth);
    if (!format)
        return std::nullopt;
    const xcb_setup_t* setup = xcb_get_setup(c.xcb());
    ServerPixmap result;
    PixmapImage::Layout& l = result.layout;
    l.width = geometry->width;
    l.height = geometry->height;
    l.depth = geometry->depth;
    l.bitsPerPixel = format->bits_per_pixel;
    l.scanlinePad = format->scanline_pad;
    l.mostSignificantByteFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    // Bit order matters for depth 1, where one byte holds eight pixels, and is separate from the
    // byte order above.
    l.mostSignificantBitFirst = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_MSB_FIRST;
    if (l.depth != 1) {
        const xcb_visualtype_t* visual = rootVisual(c);
        // Only in a true colour visual do the masks give the colour directly; other classes go
        // through a colour map or grey levels.
        if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR)
            return std::nullopt;
        l.redMask = visual->red_mask;
        l.greenMask = visual->green_mask;
        l.blueMask = visual->blue_mask;
    }
    // The pixmap belongs to another client and may vanish after the geometry was read, so this
    // request can fail on its own. The last argument asks for all planes.
    const auto image = answer<xcb_get_image_reply_t>([&](xcb_generic_error_t** e) {
        const auto cookie =
            xcb_get_image(c.xcb(), XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, geometry->width, geometry->height, ~0u);
        return xcb_get_image_reply(c.xcb(), cookie, e);
    });
    if (!image || image->depth != geometry->depth)
        return std::nullopt;
    // This constructor copies the bytes, so the result does not depend on the reply.
    result.bits = QByteArray(reinterpret_cast<const char*>(xcb_get_image_data(image.get())),
                             xcb_get_image_data_length(image.get()));
    return result;
}

} // namespace platform::x11
