#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QSize>

namespace platform {

// Images scaled down once to the pixel size they are drawn at, and glyphs filled
// once per size and colour, and kept: doing either on every pass would cost far
// more than the pass itself.
namespace ScaledImages {

constexpr int capacity = 512;

QImage scaled(const QImage& image, const QSize& pixels);
// A glyph of the symbol table rendered in one colour at a pixel size; null for an
// unknown name.
QImage glyph(const QString& name, const QSize& pixels, const QColor& color);

} // namespace ScaledImages

} // namespace platform
