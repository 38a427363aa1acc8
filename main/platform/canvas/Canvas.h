#pragma once

#include "platform/canvas/Color.h"
#include "platform/canvas/TextStyle.h"

#include <QImage>
#include <QRectF>
#include <QString>

namespace platform {

// How new paint meets what is already there.
enum class Compositing { sourceOver, sourceAtop };

// A soft shadow cast by the shapes filled while it is set.
struct Shadow {
    Color color;
    double blurRadius = 0;
    QPointF offset; // in the canvas's coordinates (y down)
};

// The surface the switcher's drawing paints on, in points with y growing downwards.
// Colours stay roles until the canvas resolves them for its appearance.
class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void save() = 0;
    virtual void restore() = 0;
    // Narrows the drawable area until the matching restore().
    virtual void clip(const QRectF& rect) = 0;

    virtual void fillRect(const QRectF& rect, const Color& color) = 0;
    virtual void fillRoundedRect(const QRectF& rect, double radius, const Color& color) = 0;
    virtual void strokeRoundedRect(const QRectF& rect, double radius, const Color& color, double lineWidth) = 0;
    virtual void fillOval(const QRectF& rect, const Color& color) = 0;

    // The whole image scaled into the rectangle, at an opacity.
    virtual void drawImage(const QImage& image, const QRectF& rect, double fraction = 1) = 0;
    // A symbol from the glyph table, tinted with the colour; nothing for an unknown name.
    virtual void drawSymbol(const QString& name, const QRectF& rect, const Color& color, double fraction = 1) = 0;
    virtual void drawText(const QString& text, const QRectF& rect, const TextStyle& style) = 0;
    // Text laid out on one line from a top-left point, without truncation.
    virtual void drawTextAt(const QString& text, const QPointF& origin, const Font& font, const Color& color) = 0;

    // Everything until the matching end is composed on its own and then laid down
    // at `alpha`, so overlapping parts do not show through each other.
    virtual void beginTransparencyLayer(double alpha) = 0;
    virtual void endTransparencyLayer() = 0;

    virtual void setShadow(const Shadow& shadow) = 0;
    virtual void clearShadow() = 0;
};

} // namespace platform
