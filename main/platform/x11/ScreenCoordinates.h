#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>

namespace platform::x11 {

// X11 places y = 0 at the top of the root window and counts down; the platform layer
// speaks in points with y = 0 at the bottom of the main screen, counting up.
namespace ScreenCoordinates {

QRectF fromX(const QRect& rect, int mainScreenHeight);
QPointF fromX(const QPointF& point, int mainScreenHeight);

} // namespace ScreenCoordinates

} // namespace platform::x11
