/*
 * Flips y against the main screen's height; a rectangle's origin moves to its lower edge.
 */
#include "platform/x11/ScreenCoordinates.h"

namespace platform::x11::ScreenCoordinates {

QRectF fromX(const QRect& rect, int mainScreenHeight)
{
    // With a height of 1000, y 100 and height 50 give 850.
    return QRectF(rect.x(), mainScreenHeight - (rect.y() + rect.height()), rect.width(), rect.height());
}

QPointF fromX(const QPointF& point, int mainScreenHeight)
{
    return QPointF(point.x(), mainScreenHeight - point.y());
}

} // namespace platform::x11::ScreenCoordinates
