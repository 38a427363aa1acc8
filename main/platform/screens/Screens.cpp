#include "platform/screens/Screens.h"

namespace platform {

QRectF Screens::toWindowSystem(const QRectF& rect) const
{
    const double height = mainScreen() ? mainScreen()->frame.height() : 0;
    return {rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height()};
}

QRectF Screens::fromWindowSystem(const QRectF& rect) const
{
    // The flip is its own inverse.
    return toWindowSystem(rect);
}

} // namespace platform
