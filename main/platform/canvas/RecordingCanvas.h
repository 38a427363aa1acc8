#pragma once

#include "platform/canvas/Canvas.h"

#include <QList>
#include <QSize>

#include <optional>

namespace platform {

// Keeps every drawing command with its geometry and unresolved colour, so the
// drawing can be checked shape by shape.
class RecordingCanvas final : public Canvas {
public:
    enum class Kind {
        save,
        restore,
        clip,
        fillRect,
        fillRoundedRect,
        strokeRoundedRect,
        fillOval,
        image,
        symbol,
        text,
        textAt,
        beginLayer,
        endLayer,
        shadow,
        clearShadow,
    };

    struct Command {
        Kind kind = Kind::save;
        QRectF rect;
        double radius = 0;
        Color color;
        double lineWidth = 0;
        double fraction = 1;
        QString text; // the text, or the symbol's name
        TextStyle style;
        QSize imageSize;
        qint64 imageKey = 0;
        double alpha = 1;    // of a transparency layer
        int layerDepth = 0;  // transparency layers open while this was drawn
        std::optional<QRectF> clipRect; // the clip in force, when any
    };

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

    const QList<Command>& commands() const { return commands_; }
    QList<Command> ofKind(Kind kind) const;
    // The first text command drawing exactly this text.
    std::optional<Command> text(const QString& text) const;
    QStringList texts() const;
    // The symbol commands of one name.
    QList<Command> symbols(const QString& name) const;
    void clear();

private:
    Command& record(Kind kind, const QRectF& rect = {});

    QList<Command> commands_;
    QList<std::optional<QRectF>> clipStack_;
    std::optional<QRectF> clip_;
    int depth_ = 0;
};

} // namespace platform
