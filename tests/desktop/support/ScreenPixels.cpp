/*
 * Reads single pixels from the screen and sets up the scene they are judged against: a compositor
 * and a plain backdrop. Drawing calls end with a sync, so the server has handled them before the
 * test goes on.
 */
#include "desktop/support/ScreenPixels.h"

#include "desktop/support/VirtualDesktop.h"
#include "desktopdriver/Screenshot.h"
#include "platform/x11/Compositor.h"

#include <algorithm>

namespace ScreenPixels {

int difference(QRgb a, QRgb b)
{
    // Alpha is ignored. White against 0x1c1c1c gives 255 - 28 = 227, far above the visible
    // threshold of 24.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

QString describe(QRgb pixel)
{
    // Drops alpha and pads to six digits, so 0xff00000a becomes "#00000a".
    return QStringLiteral("#%1").arg(pixel & 0xffffff, 6, 16, QLatin1Char('0'));
}

QRgb at(platform::x11::Connection& x, const QPoint& point)
{
    const QImage image = Screenshot::grab(x, QRect(point, QSize(1, 1)));
    return image.isNull() ? 0 : image.pixel(0, 0);
}

std::unique_ptr<ChildProcess> startCompositor(VirtualDesktop& desktop)
{
    // Its start wakes the desktop's waits.
    if (!platform::x11::Compositor::watch(desktop.x()))
        return nullptr;
    // The null configuration file keeps a user's own settings from changing what the tests see.
    auto compositor = desktop.launch({QStringLiteral("picom"), QStringLiteral("--backend"), QStringLiteral("xrender"),
                                      QStringLiteral("--config"), QStringLiteral("/dev/null")});
    if (!compositor || !desktop.waitUntil([&] { return platform::x11::Compositor::isRunning(desktop.x()); }))
        return nullptr;
    return compositor;
}

Backdrop::Backdrop(platform::x11::Connection& c, uint32_t colour) : c_(c)
{
    window_ = xcb_generate_id(c.xcb());
    // The values must follow the order of the mask bits: background first, then override-redirect,
    // which keeps a window manager from framing or moving the window.
    const uint32_t values[] = {colour, 1};
    const QSize size = c.rootSize();
    xcb_create_window(c.xcb(), XCB_COPY_FROM_PARENT, window_, c.root(), 0, 0, uint16_t(size.width()), uint16_t(size.height()),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(c.xcb(), window_);
    c.sync();
}

void Backdrop::paint(uint32_t colour)
{
    xcb_change_window_attributes(c_.xcb(), window_, XCB_CW_BACK_PIXEL, &colour);
    // A new background colour does not repaint what is already shown; clearing does. Zero width
    // and height reach to the window's far edges.
    xcb_clear_area(c_.xcb(), true, window_, 0, 0, 0, 0);
    c_.sync();
}

} // namespace ScreenPixels
