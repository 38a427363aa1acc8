#pragma once

#include "platform/canvas/Appearance.h"
#include "platform/canvas/Canvas.h"

#include <QImage>
#include <QPainter>

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class TextSystem;

// Paints through a QPainter: onto a widget on screen, or into an image.
class QPainterCanvas final : public Canvas {
public:
    QPainterCanvas(QPainter& painter, const Appearance& appearance);
    ~QPainterCanvas() override;

    void save() override;
    void restore() override;
    void clip(const QRectF& rect) override;
    void fillRect(const QRectF& rect, const Color& color) override;
    void fillRoundedRect(const QRectF& rect, double radius, const Color& color) override;
    void strokeRoundedRect(const QRectF& rect, double radius, const Color& color, double lineWidth) override;
    void fillOval(const QRectF& rect, const Color& color) override;
    void drawImage(const QImage& image, const QRectF& rect, double fraction) override;
    void drawSymbol(const QString& name, const QRectF& rect, const Color& color, double fraction) override;
    void drawText(const QString& text, const QRectF& rect, const TextStyle& style) override;
    void drawTextAt(const QString& text, const QPointF& origin, const Font& font, const Color& color) override;
    void beginTransparencyLayer(double alpha) override;
    void endTransparencyLayer() override;
    void setShadow(const Shadow& shadow) override;
    void clearShadow() override;

private:
    struct Layer {
        QImage image;
        std::unique_ptr<QPainter> painter;
        double alpha = 1;
    };

    QPainter& current();
    QColor resolve(const Color& color) const;
    // The size of a rectangle on the device, in pixels.
    QSize devicePixels(const QRectF& rect);
    void fillPath(const QPainterPath& path, const Color& color);
    void drawLine(const QString& text, const QPointF& topLeft, const Font& font, const Color& color);

    QPainter& base_;
    Appearance appearance_;
    const TextSystem& text_;
    // Held by pointer: each layer's painter paints on that layer's image, which must
    // therefore stay where it is while layers are opened above it.
    std::vector<std::unique_ptr<Layer>> layers_;
    std::optional<Shadow> shadow_;
};

} // namespace platform
