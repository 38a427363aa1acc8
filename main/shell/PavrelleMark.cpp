/*
 * Builds the hull and sail outlines as cubic paths, joins them into one placed shape and
 * rasterises that shape for the menu. `menuImage` fills the result of `ship`, which takes both
 * pieces and uses `signedArea` to give them one direction before scaling. No state is kept, so
 * each call computes its result afresh.
 */
#include "shell/PavrelleMark.h"

#include <QPainter>
#include <QTransform>

namespace PavrelleMark {

namespace {

// The shoelace sum over the on-curve points: the start point and each segment's end point.
double signedArea(const QPainterPath& path)
{
    // A curve is stored as three elements, two control points and then the end point, so the end
    // of a curve starting at i is i + 2.
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (element.type == QPainterPath::MoveToElement || element.type == QPainterPath::LineToElement)
            points.append(element);
        else if (element.type == QPainterPath::CurveToElement && i + 2 < path.elementCount())
            points.append(path.elementAt(i + 2));
    }
    // The sum is twice the enclosed area, positive for counterclockwise with y up. The modulo
    // joins the last point to the first.
    double sum = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF& a = points[i];
        const QPointF& b = points[(i + 1) % points.size()];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return sum;
}

} // namespace

QPainterPath hull()
{
    QPainterPath path(QPointF(868, 612));
    path.cubicTo(QPointF(800, 420), QPointF(680, 300), QPointF(512, 300));
    path.cubicTo(QPointF(360, 300), QPointF(240, 400), QPointF(168, 588));
    path.cubicTo(QPointF(300, 520), QPointF(420, 500), QPointF(512, 500));
    path.cubicTo(QPointF(600, 500), QPointF(700, 520), QPointF(760, 560));
    path.cubicTo(QPointF(800, 580), QPointF(830, 600), QPointF(850, 606));
    path.cubicTo(QPointF(856, 608), QPointF(862, 610), QPointF(868, 612));
    path.closeSubpath();
    return path;
}

QPainterPath sail()
{
    QPainterPath path(QPointF(604, 420));
    path.cubicTo(QPointF(626, 620), QPointF(520, 800), QPointF(312, 880));
    path.cubicTo(QPointF(420, 740), QPointF(480, 600), QPointF(494, 420));
    path.closeSubpath();
    return path;
}

QPainterPath ship()
{
    QPainterPath path;
    // Winding fill keeps the overlap of the pieces solid only if they run the same way. The hull
    // sums to -133872 and is reversed; the sail sums to 50600 and stays.
    path.setFillRule(Qt::WindingFill);
    for (const QPainterPath& piece : {hull(), sail()})
        path.addPath(signedArea(piece) < 0 ? piece.toReversed() : piece);
    // The calls apply to a point in reverse order: (518, 590) goes to (0, 0), is scaled, then
    // lands on (512, 512).
    QTransform placement;
    placement.translate(designSize / 2, designSize / 2);
    placement.scale(placementScale, placementScale);
    placement.translate(-centre.x(), -centre.y());
    return placement.map(path);
}

QImage menuImage()
{
    // 20 points at 2 pixels each give 40 pixels a side; with the device pixel ratio set, the
    // painter below works in points.
    const int pixels = int(imagePoints) * imagePixelRatio;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(imagePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The design space has y up; the image has it down.
    painter.translate(0, imagePoints);
    painter.scale(1, -1);
    painter.translate(imageOffset, imageOffset);
    painter.scale(imageScale, imageScale);
    painter.fillPath(ship(), Qt::black);
    return image;
}

} // namespace PavrelleMark
