/*
 * Builds text styles and draws text into boxes on a canvas. The one-line variant measures the
 * font, makes a box of that height around the middle of the rectangle and draws through the same
 * guarded box step as the rest.
 */
#include "presentation/DrawingText.h"

#include "platform/canvas/TextSystem.h"

#include <cmath>

namespace DrawingText {

platform::TextStyle style(const platform::Font& font, const platform::Color& color, platform::LineBreak lineBreak,
                          platform::TextAlignment alignment)
{
    platform::TextStyle result;
    result.font = font;
    result.color = color;
    result.lineBreak = lineBreak;
    result.alignment = alignment;
    return result;
}

void box(platform::Canvas& canvas, const QString& text, const QRectF& rect, const platform::TextStyle& style)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    canvas.drawText(text, rect, style);
}

double lineHeight(const platform::Font& font)
{
    return std::ceil(platform::TextSystem::shared().lineHeight(font, true));
}

void centredLine(platform::Canvas& canvas, const QString& text, const QRectF& rect, const platform::Font& font,
                 const platform::Color& color)
{
    const double h = lineHeight(font);
    platform::TextStyle centred = style(font, color, platform::LineBreak::truncateMiddle, platform::TextAlignment::center);
    centred.truncatesLastVisibleLine = true;
    // The line height is measured with leading, so the drawing has to use it too for the box to
    // fit.
    centred.usesFontLeading = true;
    // With a top of 10, a height of 30 and a line height of 16 the box starts at 25 - 8 = 17. A
    // line taller than the rectangle sticks out equally above and below.
    box(canvas, text, QRectF(rect.x(), rect.center().y() - h / 2, rect.width(), h), centred);
}

} // namespace DrawingText
