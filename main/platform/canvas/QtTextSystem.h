#pragma once

#include "platform/canvas/TextSystem.h"

#include <QImage>

namespace platform {

// Measures and lays out text with Qt's font engine, in points (one point = one
// logical pixel), unhinted so that widths do not depend on the screen.
class QtTextSystem final : public TextSystem {
public:
    QtTextSystem();

    FontMetrics metrics(const Font& font) const override;
    double width(const QString& text, const Font& font) const override;
    QSizeF boundingSize(const QString& text, const Font& font, double maxWidth, bool usesFontLeading) const override;
    QList<TextLine> lines(const QString& text, const QRectF& rect, const TextStyle& style) const override;
    QStringList graphemeClusters(const QString& text) const override;
    QFont qtFont(const Font& font, double dotsPerInch) const override;

private:
    QFont measuringFont(const Font& font) const;
    // The text wrapped at words into `width`, line by line.
    QList<TextLine> wrappedLines(const QString& text, const Font& font, double width, double lineHeight) const;
    QString elided(const QString& text, const Font& font, double width, Qt::TextElideMode mode) const;

    QString family_;
    QImage reference_; // a 72 dpi device: its point sizes are pixel sizes
};

} // namespace platform
