#pragma once

#include <QImage>
#include <QPainterPath>

// The application's mark, a small ship of a hull and a sail, drawn from vector paths in a
// design space of 1024 by 1024 units with y pointing up.
namespace PavrelleMark {

// The mark's centre, which placement moves to the centre of the design space.
inline constexpr QPointF centre{518, 590};
inline constexpr double designSize = 1024;
// The mark fills nine tenths of the space around its centre.
inline constexpr double placementScale = 0.9;
// The menu image: 20 by 20 points, the design space becoming 24.4 points with its origin at
// (-2.5, -2.5).
inline constexpr double imagePoints = 20;
inline constexpr double imageOffset = -2.5;
inline constexpr double imageScale = 0.023828125;
// Pixels per point of the menu image, for sharp panels at double density.
inline constexpr int imagePixelRatio = 2;

QPainterPath hull();
QPainterPath sail();
// Both pieces running counterclockwise, filled as one shape, placed in the design space.
QPainterPath ship();
// The mark's alpha on a transparent square of imagePoints, y pointing down as images do.
QImage menuImage();

} // namespace PavrelleMark
