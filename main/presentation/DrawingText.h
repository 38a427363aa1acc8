#pragma once

#include "platform/canvas/Canvas.h"

// Text steps the switcher's drawing shares.
namespace DrawingText {

// A style with the given font and colour; everything else as TextStyle's defaults.
platform::TextStyle style(const platform::Font& font, const platform::Color& color,
                          platform::LineBreak lineBreak = platform::LineBreak::wordWrap,
                          platform::TextAlignment alignment = platform::TextAlignment::natural);
// Draws text into a box; a box without width or an empty text draws nothing.
void box(platform::Canvas& canvas, const QString& text, const QRectF& rect, const platform::TextStyle& style);
// One centred line, shortened in the middle, vertically centred in the rectangle.
void centredLine(platform::Canvas& canvas, const QString& text, const QRectF& rect, const platform::Font& font,
                 const platform::Color& color);
// Height of one line of the font with its leading, rounded up.
double lineHeight(const platform::Font& font);

} // namespace DrawingText
