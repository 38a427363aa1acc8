/*
 * Holds vector outlines for a fixed set of symbol names and scales them to the size asked for.
 * Small helpers build each glyph from lines, arcs and rounded shapes, turn strokes into fillable
 * areas and merge the parts into one path. The table is built on first use and only read after
 * that. exists, naturalSize and path all look names up in it, so a name unknown to one is unknown
 * to the others.
 */
#include "platform/canvas/SymbolGlyphs.h"

#include <QHash>
#include <QTransform>

#include <algorithm>

namespace platform {

namespace {

// Each glyph is drawn in its own design box; a symbol of point size p is box·p/designPointSize large.
constexpr double designPointSize = 20;
constexpr double thin = 1.8;
constexpr double bold = 2.4;

struct Glyph {
    QSizeF box;
    QPainterPath outline; // made once, when the table is built
};

// Turns a line into the area it covers. A glyph can then be filled in one go, and overlapping
// strokes do not show darker in a translucent colour.
QPainterPath stroked(const QPainterPath& path, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    // The first point has to be a moveTo, or the line would start from the path's default position
    // at (0, 0).
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

QPainterPath merged(std::initializer_list<QPainterPath> parts)
{
    QPainterPath result;
    // Parts overlap, and under the default odd-even rule an area covered twice would become a
    // hole, such as the crossing in the middle of xmark.
    result.setFillRule(Qt::WindingFill);
    for (const QPainterPath& part : parts)
        result.addPath(part);
    return result;
}

QPainterPath ring(QPointF centre, double radius, double width)
{
    QPainterPath circle;
    circle.addEllipse(centre, radius, radius);
    // The width is split evenly around the radius: radius 10 and width 1.8 cover 9.1 to 10.9.
    return stroked(circle, width);
}

QPainterPath dot(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// Angles follow Qt: 0 is at three o'clock, positive runs counter-clockwise on screen and negative
// clockwise.
QPainterPath arc(QPointF centre, double radius, double startDegrees, double sweepDegrees)
{
    QPainterPath path;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Moves to the arc's start first, because arcTo draws a line to it from the current position.
    path.arcMoveTo(box, startDegrees);
    path.arcTo(box, startDegrees, sweepDegrees);
    return path;
}

QPainterPath roundedOutline(const QRectF& rect, double radius, double width)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return stroked(path, width);
}

QPainterPath bubble(const QRectF& body, QPointF tailTip, bool tailLeft)
{
    QPainterPath path;
    path.addRoundedRect(body, body.height() / 2.6, body.height() / 2.6);
    // The tail is rooted a fifth of the way in from its side. For a body 20 wide starting at 2 the
    // middle is 2 + 4 = 6, so the tail leaves the body at 4 and 8.
    const double baseX = tailLeft ? body.left() + body.width() * 0.2 : body.right() - body.width() * 0.2;
    // Starts one unit above the bottom edge so that the tail's stroke runs into the body's outline
    // without a gap.
    path.moveTo(baseX - 2, body.bottom() - 1);
    path.lineTo(tailTip);
    path.lineTo(baseX + 2, body.bottom() - 1);
    return stroked(path, thin);
}

// The lambdas run once, when the static is initialised on the first call, even if several threads
// arrive together.
const QHash<QString, Glyph>& table()
{
    // Coordinates are in the glyph's own box with y pointing down. path() scales by the box and
    // not by the outline, so leave room for half the stroke: the chevron's end at 4 with width 2.4
    // reaches 2.8.
    static const QHash<QString, Glyph> glyphs{
        {QStringLiteral("chevron.right"), {QSizeF(14, 24), [] { return stroked(polyline({{4, 4}, {10.5, 12}, {4, 20}}), bold); }()}},
        {QStringLiteral("xmark"), {QSizeF(24, 24), [] {
             return merged({stroked(polyline({{5, 5}, {19, 19}}), bold), stroked(polyline({{19, 5}, {5, 19}}), bold)});
         }()}},
        {QStringLiteral("pin.fill"), {QSizeF(20, 26), [] {
             QPainterPath head;
             head.addRoundedRect(QRectF(4, 1, 12, 4), 1.5, 1.5);
             QPainterPath body = polyline({{6, 5}, {14, 5}, {16.5, 15}, {3.5, 15}});
             body.closeSubpath();
             QPainterPath needle;
             // Begins at 14, one unit above the lower edge of the body at 15, so that the two
             // join.
             needle.addRoundedRect(QRectF(9, 14, 2, 11), 1, 1);
             return merged({head, body, needle});
         }()}},
        {QStringLiteral("power.circle"), {QSizeF(24, 24), [] {
             // The arc runs from 125 degrees through 290 to 55, which leaves a gap of 70 degrees
             // centred on the top, where the vertical stroke passes.
             return merged({ring({12, 12}, 10, thin), stroked(arc({12, 12.5}, 5, 125, 290), thin),
                            stroked(polyline({{12, 5.5}, {12, 11.5}}), thin)});
         }()}},
        {QStringLiteral("clock.arrow.circlepath"), {QSizeF(26, 24), [] {
             QPainterPath head = polyline({{1, 9}, {4, 13}, {8, 9.5}});
             // Sweeps clockwise from 200 to -110 degrees and so leaves 50 degrees open at the
             // lower left; the arrowhead sits just above the arc's start.
             return merged({stroked(arc({14, 12}, 9.5, 200, -310), thin), stroked(head, thin),
                            stroked(polyline({{14, 7}, {14, 12.5}, {17.5, 14.5}}), thin)});
         }()}},
        {QStringLiteral("questionmark.circle"), {QSizeF(24, 24), [] {
             // Runs clockwise from 160 to -90 degrees, ending at the bottom of the circle at x =
             // 12, so the line that follows continues straight down towards the dot.
             QPainterPath hook = arc({12, 9.5}, 3.4, 160, -250);
             hook.lineTo(12, 14);
             return merged({ring({12, 12}, 10, thin), stroked(hook, thin), dot({12, 17.3}, 1.25)});
         }()}},
        {QStringLiteral("info.circle"), {QSizeF(24, 24), [] {
             return merged({ring({12, 12}, 10, thin), dot({12, 7.3}, 1.3), stroked(polyline({{12, 10.8}, {12, 17}}), thin)});
         }()}},
        {QStringLiteral("video.fill"), {QSizeF(30, 20), [] {
             QPainterPath camera;
             camera.addRoundedRect(QRectF(1, 3, 19, 14), 3.5, 3.5);
             QPainterPath lens = polyline({{21.5, 10}, {29, 4.5}, {29, 15.5}});
             lens.closeSubpath();
             return merged({camera, lens});
         }()}},
        {QStringLiteral("square.on.square"), {QSizeF(24, 24), [] {
             // The rear square is an open line with only its left and bottom sides. The front one
             // is just an outline and would not hide the rest.
             return merged({roundedOutline(QRectF(8, 2, 14, 14), 3, thin),
                            stroked(polyline({{5, 7.5}, {2.5, 9}, {2, 19}, {4, 22}, {15, 22}, {16.5, 19.5}}), thin)});
         }()}},
        {QStringLiteral("doc"), {QSizeF(20, 24), [] {
             // One continuous line: once round the page and back to (12, 1.5), then down and
             // across to draw the folded corner.
             return merged({stroked(polyline({{12, 1.5}, {3, 1.5}, {2, 2.5}, {2, 21.5}, {3, 22.5}, {17, 22.5}, {18, 21.5},
                                              {18, 7.5}, {12, 1.5}, {12, 7.5}, {18, 7.5}}),
                                    thin)});
         }()}},
        {QStringLiteral("text.bubble"), {QSizeF(24, 24), [] {
             return merged({bubble(QRectF(2, 3, 20, 14), {5, 22}, true), stroked(polyline({{7, 8.5}, {17, 8.5}}), thin),
                            stroked(polyline({{7, 12}, {14, 12}}), thin)});
         }()}},
        {QStringLiteral("bubble.left.and.bubble.right"), {QSizeF(28, 24), [] {
             return merged({bubble(QRectF(1.5, 2, 16, 11), {4, 17}, true), bubble(QRectF(10.5, 9, 16, 11), {24, 23}, false)});
         }()}},
        {QStringLiteral("bell"), {QSizeF(22, 24), [] {
             QPainterPath shell = polyline({{3, 18}, {5, 15}, {5, 9}});
             // From 180 degrees a sweep of -180 goes over the top, from (5, 8.5) to (17, 8.5),
             // where the right side goes on. The clapper below sweeps +180 from the same angle and
             // so passes through the bottom.
             shell.arcTo(QRectF(5, 2.5, 12, 12), 180, -180);
             shell.lineTo(17, 15);
             shell.lineTo(19, 18);
             shell.closeSubpath();
             return merged({stroked(shell, thin), stroked(arc({11, 19.5}, 2.5, 180, 180), thin)});
         }()}},
        {QStringLiteral("paperplane"), {QSizeF(24, 24), [] {
             QPainterPath plane = polyline({{2, 11}, {22, 2}, {14, 22}, {11, 13}});
             plane.closeSubpath();
             return merged({stroked(plane, thin), stroked(polyline({{11, 13}, {22, 2}}), thin)});
         }()}},
        {QStringLiteral("lock"), {QSizeF(20, 24), [] {
             return merged({roundedOutline(QRectF(2.5, 10.5, 15, 12), 2.5, thin),
                            stroked(polyline({{5.5, 10.5}, {5.5, 7}}), thin), stroked(arc({10, 7}, 4.5, 180, -180), thin),
                            stroked(polyline({{14.5, 7}, {14.5, 10.5}}), thin)});
         }()}},
        {QStringLiteral("number"), {QSizeF(22, 24), [] {
             return merged({stroked(polyline({{8, 3}, {6, 21}}), thin), stroked(polyline({{16, 3}, {14, 21}}), thin),
                            stroked(polyline({{3, 8.5}, {19.5, 8.5}}), thin), stroked(polyline({{2.5, 15.5}, {19, 15.5}}), thin)});
         }()}},
    };
    return glyphs;
}

} // namespace

bool SymbolGlyphs::exists(const QString& name)
{
    return table().contains(name);
}

std::optional<QSizeF> SymbolGlyphs::naturalSize(const QString& name, double pointSize)
{
    const auto found = table().constFind(name);
    if (found == table().constEnd())
        return std::nullopt;
    // At point size 10 the factor is 0.5, so the chevron's box of 14 by 24 becomes 7 by 12.
    return found->box * (pointSize / designPointSize);
}

std::optional<QPainterPath> SymbolGlyphs::path(const QString& name, const QRectF& rect)
{
    const auto found = table().constFind(name);
    if (found == table().constEnd())
        return std::nullopt;
    const QSizeF box = found->box;
    // The smaller factor keeps the proportions and fits the whole box. A 14 by 24 box in 48 by 48
    // takes 2 rather than 3.43, becomes 28 by 48 and is centred with 10 to spare on each side.
    const double scale = std::min(rect.width() / box.width(), rect.height() / box.height());
    const QPointF offset(rect.x() + (rect.width() - box.width() * scale) / 2,
                         rect.y() + (rect.height() - box.height() * scale) / 2);
    QTransform transform;
    // QTransform applies the last operation first, so points are scaled and then moved: (4, 4)
    // becomes (8, 8) and lands at (18, 8) in that example. Swapping the calls would scale the
    // offset too.
    transform.translate(offset.x(), offset.y());
    transform.scale(scale, scale);
    return transform.map(found->outline);
}

} // namespace platform
