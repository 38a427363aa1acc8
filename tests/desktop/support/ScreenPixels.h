#pragma once

#include "desktop/support/ChildProcess.h"
#include "platform/x11/Connection.h"

#include <QPoint>
#include <QRgb>
#include <QString>

#include <memory>

class VirtualDesktop;

// What a desktop test reads off the screen of its panels, and the plain scene it shows them on.
namespace ScreenPixels {

constexpr uint32_t white = 0xffffff;
constexpr uint32_t dark = 0x1c1c1c;
// Two pixels differ visibly when one of their channels differs by this much.
constexpr int visible = 24;

// The largest difference of one colour channel.
int difference(QRgb a, QRgb b);
QString describe(QRgb pixel);
// The pixel the screen shows at `at` (root coordinates); 0 when it cannot be read.
QRgb at(platform::x11::Connection& x, const QPoint& at);

// The picom compositing manager with its xrender back end, once it composites the screen;
// null when it did not start in time.
std::unique_ptr<ChildProcess> startCompositor(VirtualDesktop& desktop);

// A window of one colour over the whole screen, below every window mapped after it, made on
// `c` and living as long as that connection.
class Backdrop {
public:
    explicit Backdrop(platform::x11::Connection& c, uint32_t colour = white);
    void paint(uint32_t colour);

private:
    platform::x11::Connection& c_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
};

} // namespace ScreenPixels
