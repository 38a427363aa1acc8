/*
 * Paints a fixed-size card whose parts are stacked from the top: symbol, title, hint. paintEvent
 * wraps the widget's painter in a canvas with the current appearance and passes it to draw, which
 * reads just the widget size and the title, so it can paint on another canvas as well. setTitle
 * stores the text and schedules the repaint that shows it.
 */
#include "presentation/QuitConfirmationCard.h"

#include "platform/canvas/QPainterCanvas.h"
#include "platform/canvas/TextSystem.h"
#include "presentation/DisplayState.h"
#include "presentation/DrawingText.h"
#include "windows/L10n.h"

#include <QPainter>

#include <algorithm>

using platform::Color;
using platform::ColorRole;
using platform::Font;
using platform::FontWeight;

namespace {

constexpr double borderWidth = 0.5;
// An almost opaque background keeps the text readable over any window.
constexpr double tintAlpha = 0.97;
constexpr double iconTop = 18;
constexpr double iconSide = 28;
constexpr double titleGap = 12;
constexpr double titleInset = 20;
constexpr double titleFontSize = 13;
constexpr int titleMaximumLines = 2;
constexpr double hintGap = 8;
constexpr double hintFontSize = 11;
const QString hintText = QStringLiteral("もう一度 ⌘Q を押すと終了します。");

} // namespace

QuitConfirmationCard::QuitConfirmationCard(QWidget* parent) : QWidget(parent)
{
    // The fill has rounded corners, so the corner pixels stay unpainted and must let what lies
    // behind show through.
    setAttribute(Qt::WA_TranslucentBackground);
    resize(size);
    hide();
}

void QuitConfirmationCard::setTitle(const QString& title)
{
    title_ = title;
    update();
}

void QuitConfirmationCard::draw(platform::Canvas& canvas) const
{
    const QRectF bounds(QPointF(0, 0), QSizeF(width(), height()));
    canvas.fillRoundedRect(bounds, cornerRadius, Color::of(ColorRole::windowBackground, tintAlpha));
    // The path shrinks by half the border, 0.25 on each side, so that a line centred on it stays
    // inside the widget.
    canvas.strokeRoundedRect(bounds.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2), cornerRadius,
                             Color::of(ColorRole::separator), borderWidth);
    canvas.drawSymbol(QStringLiteral("power.circle"), QRectF((bounds.width() - iconSide) / 2, iconTop, iconSide, iconSide),
                      Color::of(ColorRole::secondaryLabel), 1);

    const Font titleFont = Font::system(titleFontSize, FontWeight::semibold);
    platform::TextStyle titleStyle =
        DrawingText::style(titleFont, Color::of(ColorRole::label), platform::LineBreak::wordWrap, platform::TextAlignment::center);
    titleStyle.truncatesLastVisibleLine = true;
    titleStyle.usesFontLeading = true;
    const double lineHeight = platform::TextSystem::shared().lineHeight(titleFont, true);
    const double titleWidth = bounds.width() - 2 * titleInset;
    // Wrapping is measured in a rectangle far taller than needed, so height does not limit the
    // line count. The cap of two lines comes afterwards: a title that wraps to three lines gets a
    // two-line box, and the style truncates its last visible line.
    const qsizetype wrapped = platform::TextSystem::shared().lines(title_, QRectF(0, 0, titleWidth, 1e6), titleStyle).size();
    const double titleTop = iconTop + iconSide + titleGap;
    const QRectF titleRect(titleInset, titleTop, titleWidth, std::min<qsizetype>(wrapped, titleMaximumLines) * lineHeight);
    DrawingText::box(canvas, title_, titleRect, titleStyle);

    const Font hintFont = Font::system(hintFontSize);
    // The hint hangs from the title's real height, so it sits one line higher under a one-line
    // title.
    DrawingText::box(canvas, L10n::text(hintText),
                     QRectF(0, titleRect.bottom() + hintGap, bounds.width(), DrawingText::lineHeight(hintFont)),
                     DrawingText::style(hintFont, Color::of(ColorRole::secondaryLabel), platform::LineBreak::clip,
                                        platform::TextAlignment::center));
}

void QuitConfirmationCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    platform::QPainterCanvas canvas(painter, currentDisplayOptions().appearance());
    draw(canvas);
}
