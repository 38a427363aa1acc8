#pragma once

#include <QPainterPath>
#include <QSizeF>
#include <QString>

#include <optional>

namespace platform {

// Vector glyphs standing in for the system's symbol images, by the system's names.
namespace SymbolGlyphs {

// Whether the table has a glyph of that name.
bool exists(const QString& name);
// The glyph's size when configured at a point size; absent for an unknown name.
std::optional<QSizeF> naturalSize(const QString& name, double pointSize);
// The glyph's outline fitted into the rectangle; absent for an unknown name.
std::optional<QPainterPath> path(const QString& name, const QRectF& rect);

} // namespace SymbolGlyphs

} // namespace platform
