/*
 * Carries out canvas calls on a QPainter supplied by the caller, or on the painter of the
 * innermost open transparency layer. Each drawing method asks current() for its target, so the
 * same code serves both cases. Filled shapes go through fillPath, the one place where the shadow
 * is applied; strokes, images, symbols and text ignore it. The shadow stays set until clearShadow
 * and is not part of save and restore. A save made inside a layer has to be restored before that
 * layer ends, because it lives on the layer's own painter.
 */
#include "platform/canvas/QPainterCanvas.h"

#include "platform/canvas/ColorTable.h"
#include "platform/canvas/ScaledImages.h"
#include "platform/canvas/SymbolGlyphs.h"
#include "platform/canvas/TextSystem.h"

#include <QPaintDevice>
#include <QPainterPath>

#include <cmath>

namespace platform {

namespace {
// Blur is approximated by this many ever wider, ever fainter copies of the shape.
constexpr int shadowSteps = 6;
// Images at least this much larger than their target are drawn from a scaled copy.
constexpr double downscaleThreshold = 1.5;
} // namespace

QPainterCanvas::QPainterCanvas(QPainter& painter, const Appearance& appearance)
    : base_(painter), appearance_(appearance), text_(TextSystem::shared())
{
    // The hints are set on the caller's painter and stay set; layers copy them from their parent.
    base_.setRenderHint(QPainter::Antialiasing);
    base_.setRenderHint(QPainter::SmoothPixmapTransform);
    base_.setRenderHint(QPainter::TextAntialiasing);
}

QPainterCanvas::~QPainterCanvas()
{
    // Layers still open are composited so that their drawing is not lost. The caller's painter
    // must therefore still be active when the canvas is destroyed.
    while (!layers_.empty())
        endTransparencyLayer();
}

QPainter& QPainterCanvas::current()
{
    return layers_.empty() ? base_ : *layers_.back()->painter;
}

QSize QPainterCanvas::devicePixels(const QRectF& rect)
{
    QPainter& p = current();
    const QRectF device = p.transform().mapRect(rect);
    // The painter's transform does not include the device pixel ratio, so it is multiplied in
    // here. A width of 10.2 at ratio 1.5 is 15.3 and rounds up to 16 pixels.
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1;
    return {int(std::ceil(device.width() * ratio)), int(std::ceil(device.height() * ratio))};
}

QColor QPainterCanvas::resolve(const Color& color) const
{
    return ColorTable::resolve(color, appearance_);
}

void QPainterCanvas::save()
{
    current().save();
}

void QPainterCanvas::restore()
{
    current().restore();
}

void QPainterCanvas::clip(const QRectF& rect)
{
    current().setClipRect(rect, Qt::IntersectClip);
}

void QPainterCanvas::fillPath(const QPainterPath& path, const Color& color)
{
    QPainter& p = current();
    if (shadow_ && shadow_->blurRadius >= 0) {
        QColor shade = resolve(shadow_->color);
        const double alpha = shade.alphaF();
        const QPainterPath moved = path.translated(shadow_->offset);
        // The widest copy comes first and the narrower ones land on top, so the middle is covered
        // six times and the rim once, which gives the fade. With a blur of 12 the copies grow by
        // 12, 10, 8, 6, 4 and 2.
        for (int step = shadowSteps; step >= 1; --step) {
            const double grow = shadow_->blurRadius * step / shadowSteps;
            QPainterPathStroker stroker;
            // A stroke is centred on the outline, so only half its width lies outside the shape;
            // hence twice the growth.
            stroker.setWidth(2 * grow);
            // Taken from the alpha saved before the loop, so each copy gets the same share and the
            // division does not compound.
            shade.setAlphaF(float(alpha / shadowSteps));
            p.fillPath(moved.united(stroker.createStroke(moved)), shade);
        }
    }
    p.fillPath(path, resolve(color));
}

void QPainterCanvas::fillRect(const QRectF& rect, const Color& color)
{
    QPainterPath path;
    path.addRect(rect);
    fillPath(path, color);
}

void QPainterCanvas::fillRoundedRect(const QRectF& rect, double radius, const Color& color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    fillPath(path, color);
}

void QPainterCanvas::strokeRoundedRect(const QRectF& rect, double radius, const Color& color, double lineWidth)
{
    QPainter& p = current();
    p.save();
    // The line straddles the rectangle's edge: a width of 2 reaches 1 outside it.
    p.setPen(QPen(resolve(color), lineWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rect, radius, radius);
    p.restore();
}

void QPainterCanvas::fillOval(const QRectF& rect, const Color& color)
{
    QPainterPath path;
    path.addEllipse(rect);
    fillPath(path, color);
}

void QPainterCanvas::drawImage(const QImage& image, const QRectF& rect, double fraction)
{
    if (image.isNull())
        return;
    QPainter& p = current();
    p.save();
    p.setOpacity(p.opacity() * fraction);
    const QSize pixels = devicePixels(rect);
    // Both sides must be large enough. For a target of 200 by 200 pixels the limit is 300: a 300
    // by 300 image goes through the scaled copy, a 250 by 250 one is left to the painter.
    if (pixels.width() > 0 && pixels.height() > 0 && image.width() >= downscaleThreshold * pixels.width()
        && image.height() >= downscaleThreshold * pixels.height())
        p.drawImage(rect, ScaledImages::scaled(image, pixels));
    else
        p.drawImage(rect, image);
    p.restore();
}

void QPainterCanvas::drawSymbol(const QString& name, const QRectF& rect, const Color& color, double fraction)
{
    QPainter& p = current();
    const QSize pixels = devicePixels(rect);
    if (pixels.isEmpty() || !SymbolGlyphs::exists(name))
        return;
    p.save();
    p.setOpacity(p.opacity() * fraction);
    p.drawImage(rect, ScaledImages::glyph(name, pixels, resolve(color)));
    p.restore();
}

// Changes the painter's font and pen without putting them back, so callers wrap it in save and
// restore.
void QPainterCanvas::drawLine(const QString& text, const QPointF& topLeft, const Font& font, const Color& color)
{
    QPainter& p = current();
    // The dpi of the actual target goes into the font, so that the text comes out at the size it
    // was measured at whatever the device's density.
    const double dpi = p.device() ? p.device()->logicalDpiY() : 72;
    p.setFont(text_.qtFont(font, dpi));
    p.setPen(resolve(color));
    // QPainter places text by its baseline, so the ascender is added to get there from the top
    // edge.
    p.drawText(QPointF(topLeft.x(), topLeft.y() + text_.metrics(font).ascender), text);
}

void QPainterCanvas::drawText(const QString& text, const QRectF& rect, const TextStyle& style)
{
    const QList<TextLine> lines = text_.lines(text, rect, style);
    if (lines.isEmpty())
        return;
    QPainter& p = current();
    p.save();
    // The text system may return a first line that is taller than the rectangle, or an unelided
    // one that is wider; the clip cuts both.
    p.setClipRect(rect, Qt::IntersectClip);
    for (const TextLine& line : lines)
        drawLine(line.text, rect.topLeft() + line.origin, style.font, style.color);
    p.restore();
}

void QPainterCanvas::drawTextAt(const QString& text, const QPointF& origin, const Font& font, const Color& color)
{
    QPainter& p = current();
    p.save();
    drawLine(text, origin, font, color);
    p.restore();
}

void QPainterCanvas::beginTransparencyLayer(double alpha)
{
    QPainter& parent = current();
    QPaintDevice* device = parent.device();
    const double ratio = device ? device->devicePixelRatioF() : 1;
    // The layer covers the whole device, not just the part to be drawn, so its pixels line up with
    // the parent's. A widget of 400 by 300 at ratio 2 needs 800 by 600.
    const QSize size = device ? QSize(int(std::ceil(device->width() * ratio)), int(std::ceil(device->height() * ratio)))
                              : QSize(1, 1);
    Layer& layer = *layers_.emplace_back(std::make_unique<Layer>());
    layer.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    layer.image.setDevicePixelRatio(ratio);
    // drawLine reads the dpi from the device it paints on, so the image must report the parent's
    // or text in a layer would change size. 96 dpi becomes 3780 dots per metre.
    layer.image.setDotsPerMeterX(int(std::lround((device ? device->logicalDpiX() : 72) * 39.3700787)));
    layer.image.setDotsPerMeterY(int(std::lround((device ? device->logicalDpiY() : 72) * 39.3700787)));
    layer.image.fill(Qt::transparent);
    layer.alpha = alpha;
    layer.painter = std::make_unique<QPainter>(&layer.image);
    // A new painter starts with default state, so hints, transform and clip are copied. The
    // transform goes first because clipPath() is in the parent's logical coordinates. Opacity is
    // left at 1 and the parent's is applied when the layer ends.
    layer.painter->setRenderHints(parent.renderHints());
    layer.painter->setTransform(parent.transform());
    if (parent.hasClipping())
        layer.painter->setClipPath(parent.clipPath());
}

void QPainterCanvas::endTransparencyLayer()
{
    if (layers_.empty())
        return;
    const std::unique_ptr<Layer> layer = std::move(layers_.back());
    // Popped before current() is asked, which then returns the parent; the local pointer keeps the
    // image alive until it has been drawn.
    layers_.pop_back();
    // The painter must finish before its image is used as a source.
    layer->painter->end();
    QPainter& parent = current();
    parent.save();
    // The layer's content was already transformed and clipped while it was painted, so the image
    // goes down at the device origin with neither applied again.
    parent.resetTransform();
    parent.setClipping(false);
    parent.setOpacity(parent.opacity() * layer->alpha);
    parent.drawImage(QPointF(0, 0), layer->image);
    parent.restore();
}

void QPainterCanvas::setShadow(const Shadow& shadow)
{
    shadow_ = shadow;
}

void QPainterCanvas::clearShadow()
{
    shadow_.reset();
}

} // namespace platform
