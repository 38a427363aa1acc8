#pragma once

#include "platform/canvas/Font.h"
#include "platform/canvas/TextStyle.h"

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace platform {

// One laid-out line of a paragraph: its text (an ellipsis included) and where its
// top-left corner lies relative to the rectangle's origin.
struct TextLine {
    QString text;
    QPointF origin;
    double width = 0;
};

// Text measuring and line layout. The layout of the switcher and its drawing both
// go through this, so what is measured is what is drawn.
class TextSystem {
public:
    // The installed text system, or the one built on Qt's font engine.
    static TextSystem& shared();
    static void install(TextSystem* system);

    virtual ~TextSystem() = default;
    virtual FontMetrics metrics(const Font& font) const = 0;
    // Width of the text on one line.
    virtual double width(const QString& text, const Font& font) const = 0;
    // Size of the text wrapped at words into `maxWidth`.
    virtual QSizeF boundingSize(const QString& text, const Font& font, double maxWidth, bool usesFontLeading) const = 0;
    // The lines that drawing `text` into `rect` with `style` shows.
    virtual QList<TextLine> lines(const QString& text, const QRectF& rect, const TextStyle& style) const = 0;
    // The user-perceived characters of the text.
    virtual QStringList graphemeClusters(const QString& text) const = 0;
    // The Qt font for a paint device of the given resolution.
    virtual QFont qtFont(const Font& font, double dotsPerInch) const = 0;

    // Height of one line: ascender − descender (+ leading).
    double lineHeight(const Font& font, bool usesFontLeading) const;
};

} // namespace platform
