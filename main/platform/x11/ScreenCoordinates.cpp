#include "platform/x11/ScreenCoordinates.h"

#include <cmath>

namespace platform::x11::ScreenCoordinates {

QRectF fromX(const QRect& rect, int mainScreenHeight)
{
    return QRectF(rect.x(), mainScreenHeight - (rect.y() + rect.height()), rect.width(), rect.height());
}

QRect toX(const QRectF& rect, int mainScreenHeight)
{
    const double top = mainScreenHeight - (rect.y() + rect.height());
    return QRect(int(std::lround(rect.x())), int(std::lround(top)), int(std::lround(rect.width())),
                 int(std::lround(rect.height())));
}

QPointF fromX(const QPointF& point, int mainScreenHeight)
{
    return QPointF(point.x(), mainScreenHeight - point.y());
}

} // namespace platform::x11::ScreenCoordinates
