/*
 * Turns window effects into X requests on the toolkit's connection: blur becomes a window
 * property, the pointer region an XFixes input shape, and early mapping a plain map request.
 * Without a connection or a window the methods return having sent nothing. Each ends with a flush,
 * because xcb only buffers requests and nothing here waits for a reply that would push them out.
 */
#include "platform/x11/X11WindowEffects.h"

#include "platform/x11/ToolkitConnection.h"
#include "platform/x11/Connection.h"

#include <QWindow>

#include <xcb/xfixes.h>

#include <cstring>
#include <vector>

namespace platform::x11 {

namespace {

// The property that KWin and picom read as the part of a window to blur behind: rectangles
// of four cardinals (x, y, width, height).
constexpr char blurRegionName[] = "_KDE_NET_WM_BLUR_BEHIND_REGION";
// Window shapes of more than one kind (the input shape among them) came with XFixes 2.
constexpr uint32_t kXFixesShapeMajorVersion = 2;
// The shape kind that decides where the pointer reaches a window (the SHAPE extension's own number).
constexpr uint8_t inputShapeKind = 2;

// Passing false for only-if-exists makes the server create a missing atom, so NONE here means that
// the request failed.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    XReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, false, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<xcb_rectangle_t> rectangles(const QRegion& region)
{
    std::vector<xcb_rectangle_t> result;
    for (const QRect& r : region)
        result.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
    return result;
}

// The version query is more than a test: XFixes requires a client to announce its version before
// it sends other XFixes requests.
bool knowsWindowShapes(xcb_connection_t* c)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!extension || !extension->present)
        return false;
    XReply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, kXFixesShapeMajorVersion, 0), nullptr));
    return version && version->major_version >= kXFixesShapeMajorVersion;
}

} // namespace

void X11WindowEffects::setBlurBehind(QWindow* window, const QRegion& region)
{
    xcb_connection_t* c = toolkitConnection();
    if (!c || !window)
        return;
    static const xcb_atom_t property = atom(c, blurRegionName);
    if (property == XCB_ATOM_NONE)
        return;
    // Qt creates the native window here if it has none yet.
    const auto id = xcb_window_t(window->winId());
    if (region.isEmpty()) {
        xcb_delete_property(c, id, property);
    } else {
        std::vector<uint32_t> values;
        // A 100 by 40 rectangle at (10, 5) adds 10, 5, 100, 40; two rectangles make eight values,
        // and the length sent counts these 32-bit values, not bytes.
        for (const QRect& r : region)
            values.insert(values.end(), {uint32_t(r.x()), uint32_t(r.y()), uint32_t(r.width()), uint32_t(r.height())});
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_CARDINAL, 32, uint32_t(values.size()),
                            values.data());
    }
    xcb_flush(c);
}

void X11WindowEffects::setInputRegion(QWindow* window, const QRegion& region)
{
    xcb_connection_t* c = toolkitConnection();
    static const bool shapes = c && knowsWindowShapes(c);
    if (!c || !shapes || !window)
        return;
    const auto id = xcb_window_t(window->winId());
    if (region.isEmpty()) {
        // No region restores the default input shape, so an empty region lets the pointer reach
        // the whole window rather than none of it.
        xcb_xfixes_set_window_shape_region(c, id, inputShapeKind, 0, 0, XCB_NONE);
    } else {
        const std::vector<xcb_rectangle_t> parts = rectangles(region);
        const xcb_xfixes_region_t shape = xcb_generate_id(c);
        xcb_xfixes_create_region(c, shape, uint32_t(parts.size()), parts.data());
        xcb_xfixes_set_window_shape_region(c, id, inputShapeKind, 0, 0, shape);
        // The server handles requests in order and the window keeps its own shape, so the region
        // can go at once.
        xcb_xfixes_destroy_region(c, shape);
    }
    xcb_flush(c);
}

void X11WindowEffects::mapAhead(QWindow* window)
{
    xcb_connection_t* c = toolkitConnection();
    if (!c || !window)
        return;
    xcb_map_window(c, xcb_window_t(window->winId()));
    xcb_flush(c);
}

} // namespace platform::x11
