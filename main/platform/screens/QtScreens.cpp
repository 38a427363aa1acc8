/*
 * Converts Qt's top-left-origin geometry into bottom-left coordinates by flipping y against the
 * height of the primary screen. Every screen is flipped against that same height, not its own, so
 * that all share one origin.
 */
#include "platform/screens/QtScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace platform {

namespace {

double primaryHeight()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() : 0;
}

// The result's y is the rectangle's bottom edge: with height 1080, a rectangle at y 100 and 200
// tall lands at 1080 - 100 - 200 = 780.
QRectF flipped(const QRect& rect, double height)
{
    return {double(rect.x()), height - rect.y() - rect.height(), double(rect.width()), double(rect.height())};
}

Screen screenOf(const QScreen* screen, double height)
{
    return {flipped(screen->geometry(), height), flipped(screen->availableGeometry(), height)};
}

} // namespace

QList<Screen> QtScreens::screens() const
{
    QList<Screen> result;
    const double height = primaryHeight();
    for (const QScreen* screen : QGuiApplication::screens())
        result.append(screenOf(screen, height));
    return result;
}

std::optional<Screen> QtScreens::mainScreen() const
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return std::nullopt;
    return screenOf(primary, primaryHeight());
}

QPointF QtScreens::mouseLocation() const
{
    const QPoint position = QCursor::pos();
    return {double(position.x()), primaryHeight() - position.y()};
}

} // namespace platform
