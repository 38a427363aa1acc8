/*
 * Appends a Command to a list for each canvas call instead of painting. record stamps the kind,
 * the rectangle, the layer depth and the clip, and the calling method then fills in whatever else
 * its kind needs. The clip and depth are tracked the way a real painter would hold them, so a
 * command can be judged without replaying those before it. The queries return copies in drawing
 * order.
 */
#include "platform/canvas/RecordingCanvas.h"

namespace platform {

// The returned reference points into commands_ and may dangle after the next append, so callers
// fill in the fields at once and do not keep it.
RecordingCanvas::Command& RecordingCanvas::record(Kind kind, const QRectF& rect)
{
    Command command;
    command.kind = kind;
    command.rect = rect;
    command.layerDepth = depth_;
    command.clipRect = clip_;
    commands_.append(command);
    return commands_.last();
}

void RecordingCanvas::save()
{
    clipStack_.append(clip_);
    record(Kind::save);
}

void RecordingCanvas::restore()
{
    // A restore without a matching save leaves the clip as it is but is still recorded. A matched
    // one is recorded with the clip already put back.
    if (!clipStack_.isEmpty())
        clip_ = clipStack_.takeLast();
    record(Kind::restore);
}

void RecordingCanvas::clip(const QRectF& rect)
{
    // Clips only narrow: (0, 0, 10, 10) and then (5, 5, 10, 10) gives (5, 5, 5, 5). Clips that do
    // not meet leave an empty rectangle, which differs from no clip at all.
    clip_ = clip_ ? clip_->intersected(rect) : rect;
    record(Kind::clip, rect);
}

void RecordingCanvas::fillRect(const QRectF& rect, const Color& color)
{
    record(Kind::fillRect, rect).color = color;
}

void RecordingCanvas::fillRoundedRect(const QRectF& rect, double radius, const Color& color)
{
    Command& c = record(Kind::fillRoundedRect, rect);
    c.radius = radius;
    c.color = color;
}

void RecordingCanvas::strokeRoundedRect(const QRectF& rect, double radius, const Color& color, double lineWidth)
{
    Command& c = record(Kind::strokeRoundedRect, rect);
    c.radius = radius;
    c.color = color;
    c.lineWidth = lineWidth;
}

void RecordingCanvas::fillOval(const QRectF& rect, const Color& color)
{
    record(Kind::fillOval, rect).color = color;
}

void RecordingCanvas::drawImage(const QImage& image, const QRectF& rect, double fraction)
{
    Command& c = record(Kind::image, rect);
    c.fraction = fraction;
    c.imageSize = image.size();
    // Copies of a QImage share this key until one is modified, so it tells whether two commands
    // drew the same image.
    c.imageKey = image.cacheKey();
}

void RecordingCanvas::drawSymbol(const QString& name, const QRectF& rect, const Color& color, double fraction)
{
    Command& c = record(Kind::symbol, rect);
    c.text = name;
    c.color = color;
    c.fraction = fraction;
}

void RecordingCanvas::drawText(const QString& text, const QRectF& rect, const TextStyle& style)
{
    Command& c = record(Kind::text, rect);
    c.text = text;
    c.style = style;
    // Repeated outside the style so that the colour is found in the same field as for drawTextAt.
    c.color = style.color;
}

void RecordingCanvas::drawTextAt(const QString& text, const QPointF& origin, const Font& font, const Color& color)
{
    // Only the origin is known here, as nothing is measured; the rectangle has no size.
    Command& c = record(Kind::textAt, QRectF(origin, QSizeF()));
    c.text = text;
    c.style.font = font;
    c.color = color;
}

void RecordingCanvas::beginTransparencyLayer(double alpha)
{
    record(Kind::beginLayer).alpha = alpha;
    // Raised after recording, and lowered before recording in endTransparencyLayer, so the pair
    // carries the outer depth and the content between them one more: 0, 1, 0.
    ++depth_;
}

void RecordingCanvas::endTransparencyLayer()
{
    // Clamped so that an unmatched end cannot make the depth negative.
    depth_ = std::max(depth_ - 1, 0);
    record(Kind::endLayer);
}

void RecordingCanvas::setShadow(const Shadow& shadow)
{
    Command& c = record(Kind::shadow);
    c.color = shadow.color;
    // The blur shares the field that holds the corner radius of rounded rectangles.
    c.radius = shadow.blurRadius;
}

void RecordingCanvas::clearShadow()
{
    record(Kind::clearShadow);
}

QList<RecordingCanvas::Command> RecordingCanvas::ofKind(Kind kind) const
{
    QList<Command> result;
    for (const Command& c : commands_) {
        if (c.kind == kind)
            result.append(c);
    }
    return result;
}

std::optional<RecordingCanvas::Command> RecordingCanvas::text(const QString& text) const
{
    for (const Command& c : commands_) {
        if ((c.kind == Kind::text || c.kind == Kind::textAt) && c.text == text)
            return c;
    }
    return std::nullopt;
}

QStringList RecordingCanvas::texts() const
{
    QStringList result;
    for (const Command& c : commands_) {
        if (c.kind == Kind::text || c.kind == Kind::textAt)
            result.append(c.text);
    }
    return result;
}

QList<RecordingCanvas::Command> RecordingCanvas::symbols(const QString& name) const
{
    QList<Command> result;
    for (const Command& c : ofKind(Kind::symbol)) {
        if (c.text == name)
            result.append(c);
    }
    return result;
}

void RecordingCanvas::clear()
{
    commands_.clear();
    clipStack_.clear();
    // The tracked state is reset along with the list, or the next commands would inherit an old
    // clip and depth.
    clip_.reset();
    depth_ = 0;
}

} // namespace platform
