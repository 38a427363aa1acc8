/*
 * Paints the switcher, either as a list on one reading surface or as a grid of tiles. draw() picks
 * the mode and sets the order: notice, hint, then bands and tiles inside a clip, and last the
 * scroll indicator and the details footer. Later steps paint over earlier ones, so the order of
 * calls is also the stacking order. Sizes come from the shared layout, with tileOffset as the
 * scroll position and selected as the highlighted entry. Bands and tiles outside the dirty
 * rectangle are skipped.
 */
#include "presentation/SwitcherGridView.h"

#include "platform/canvas/TextSystem.h"
#include "presentation/DisplayState.h"
#include "presentation/DrawingText.h"
#include "presentation/SwitcherSearchField.h"
#include "presentation/EntryTexts.h"
#include "windows/L10n.h"

#include <cmath>

using platform::Color;
using platform::ColorRole;
using platform::Font;
using platform::FontWeight;

namespace {

constexpr double disabledOpacity = 0.3;
constexpr double hintFontSize = 10.5;
constexpr QRectF hintBox(90, 7, 0, 22); // width: bounds − 112
constexpr double hintRightMargin = 22;
constexpr double detailTitleSize = 14;
constexpr double detailBadgeSize = 11.5;
constexpr double emptyMessageSize = 13;
constexpr QSizeF emptyBox(360, 48);
constexpr double thumbMinimum = 18;
constexpr double trackMinimum = 10;
const QString badgeSeparator = QStringLiteral(" ・ ");
const QString nothingToShowText = QStringLiteral("表示できるウィンドウがありません");
const QString noMatchText = QStringLiteral("一致する候補がありません");

// Reading surfaces turn fully opaque as soon as either accessibility option is on; otherwise 8
// percent of the background shows through.
double readingAlpha(const platform::DisplayOptions& options)
{
    return options.reduceTransparency || options.increaseContrast ? 1 : 0.92;
}

} // namespace

void SwitcherGridView::draw(platform::Canvas& canvas, const QRectF& dirty)
{
    const QRectF bounds = rect();
    // List mode returns before the empty check, so drawList() also runs when there are no items.
    if (isListMode) {
        drawReadingSurface(canvas, bounds, cornerRadius);
        drawOverflowNotice(canvas);
        drawList(canvas, dirty);
        return;
    }
    drawOverflowNotice(canvas);
    if (items.isEmpty()) {
        drawEmptyState(canvas);
        return;
    }
    const platform::DisplayOptions options = currentDisplayOptions();
    if (!navigationHint.isEmpty()) {
        // The hint runs from x 90 to 22 short of the right edge: a view 600 wide gives it 600 - 90
        // - 22 = 488.
        DrawingText::centredLine(canvas, navigationHint,
                                 QRectF(hintBox.x(), hintBox.y(), bounds.width() - hintBox.x() - hintRightMargin, hintBox.height()),
                                 Font::system(hintFontSize), Color::of(ColorRole::secondaryLabel));
    }
    canvas.save();
    // Keeps scrolled bands and tiles from painting over the header or below the grid. The height
    // stops at zero when the header leaves no room for the grid.
    canvas.clip(QRectF(0, layout.headerHeight, bounds.width(), std::max(gridBottom() - layout.headerHeight, 0.0)));
    drawBands(canvas, dirty, options);
    drawTiles(canvas, dirty, options);
    // The clip must be lifted here, because the details footer is placed from the bottom of the
    // view and would be cut off by it.
    canvas.restore();
    drawScrollIndicator(canvas, bounds.width() - 9, 3, Color::of(ColorRole::secondaryLabel, 0.5));
    drawDetails(canvas);
}

void SwitcherGridView::drawBands(platform::Canvas& canvas, const QRectF& dirty, const platform::DisplayOptions& options) const
{
    const double t = layout.textScale();
    const Font titleFont = Font::system(layout.labelFontSize(), FontWeight::medium);
    for (const GridLayout::Decoration& decoration : layout.decorations) {
        // Decorations are stored in unscrolled coordinates: a band at top 200 with a tileOffset of
        // 50 is painted at 150. The dirty test needs the shifted rectangle.
        const QRectF r = decoration.rect.translated(0, -tileOffset);
        if (!r.intersects(dirty))
            continue;
        const double radius = decoration.isGroup ? 13 * t : 20 * t;
        // Groups get a stronger tint than other bands, in dark mode (0.055 against 0.035) as well
        // as in light mode (0.2 against 0.11).
        const double alpha = decoration.isGroup ? (options.dark ? 0.055 : 0.2) : (options.dark ? 0.035 : 0.11);
        canvas.fillRoundedRect(r, radius, Color::white(alpha));
        if (options.increaseContrast)
            canvas.strokeRoundedRect(r, radius, Color::of(ColorRole::label, 0.35), 1);
        if (decoration.title.isEmpty())
            continue;
        // The title starts 12 in from the left and ends 8 before the right edge at a text scale of
        // 1, so a band 200 wide leaves it 180. Narrow bands stop at zero width.
        const QRectF text(r.left() + 12 * t, r.top() + (decoration.isGroup ? 5 * t : 8 * t), std::max(r.width() - 20 * t, 0.0),
                          20 * t);
        if (usesCardSurfaces) {
            // The surface behind the title hugs the measured text, but is capped at the text box
            // because a longer title is truncated there.
            const double w = std::min(platform::TextSystem::shared().width(decoration.title, titleFont), text.width());
            drawReadingSurface(canvas, QRectF(text.left(), text.top(), w, text.height()).adjusted(-5 * t, -1, 5 * t, 1), 6 * t);
        }
        DrawingText::box(canvas, decoration.title, text,
                         DrawingText::style(titleFont, Color::of(ColorRole::secondaryLabel), platform::LineBreak::truncateTail));
    }
}

void SwitcherGridView::drawTiles(platform::Canvas& canvas, const QRectF& dirty, const platform::DisplayOptions& options)
{
    for (int i = 0; i < items.size(); ++i) {
        if (cellRect(i).intersects(dirty))
            drawTile(canvas, i, options);
    }
}

void SwitcherGridView::drawTile(platform::Canvas& canvas, int index, const platform::DisplayOptions& options) const
{
    const DisplayItem& item = items[index];
    const double s = layout.scale;
    const double t = layout.textScale();
    const QRectF cell = cellRect(index);
    if (item.isDisabled) {
        canvas.save();
        // The layer fades the finished tile as one picture. Fading each part separately would let
        // overlapping parts, such as icon and badges, show through one another. The layer and the
        // saved state are closed again at the end of the method.
        canvas.beginTransparencyLayer(disabledOpacity);
    }
    // The selection card is painted before the icon and labels so that it lies beneath them. With
    // card surfaces, a nearly opaque base goes under the tint.
    if (index == selected) {
        const QRectF card = cell.adjusted(3 * t, 2 * t, -3 * t, -2 * t);
        const double radius = 18 * s;
        if (usesCardSurfaces)
            canvas.fillRoundedRect(card, radius, Color::of(ColorRole::windowBackground, readingAlpha(options)));
        canvas.fillRoundedRect(card, radius,
                               options.dark ? Color::white(0.13) : Color::of(ColorRole::controlAccent, 0.085));
        if (options.increaseContrast)
            canvas.strokeRoundedRect(card, radius, Color::of(ColorRole::controlAccent), 2 * t);
        else
            canvas.strokeRoundedRect(card, radius, Color::white(options.dark ? 0.24 : 0.65), t);
    }
    const double iconSize = layout.iconSize();
    const QRectF iconRect(cell.center().x() - iconSize / 2, cell.top() + roundPoint(12 * s), iconSize, iconSize);
    canvas.drawImage(item.icon, iconRect, 1);
    drawTabPreviews(canvas, item, iconRect, cell);
    if (item.pinnedApp) {
        const double p = 13 * t;
        // The pin overhangs the icon's top right corner. At a text scale of 1 it is 13 wide and
        // begins 7.8 left of the icon's right edge, so 5.2 stick out.
        drawPin(canvas, QRectF(iconRect.right() - 0.6 * p, iconRect.top() - 0.3 * p, p, p), 1);
    }
    if (item.mediaActive) {
        const double m = 17 * t;
        // The duplicate marker uses the same bottom left corner and is 12 wide at a text scale of
        // 1, so the media badge moves 14 to the right and leaves a gap of 2.
        drawMediaBadge(canvas, QRectF(iconRect.left() + (item.duplicateTab ? 14 * t : 0), iconRect.bottom() - m, m, m));
    }
    if (item.duplicateTab) {
        if (const std::optional<QString> symbol = duplicateTabSymbol())
            canvas.drawSymbol(*symbol, QRectF(iconRect.left(), iconRect.bottom() - 12 * t, 12 * t, 12 * t),
                              Color::of(ColorRole::secondaryLabel), 1);
    }
    if (!item.labelOnlyWhenSelected || index == selected)
        drawTileLabels(canvas, item, cell, iconRect);
    if (item.isDisabled) {
        canvas.endTransparencyLayer();
        canvas.restore();
    }
}

void SwitcherGridView::drawTileLabels(platform::Canvas& canvas, const DisplayItem& item, const QRectF& cell,
                                      const QRectF& iconRect) const
{
    const double s = layout.scale;
    const double t = layout.textScale();
    const double fs = layout.labelFontSize();
    // y is the running top edge: each label that is present moves it down by its row height, so a
    // missing label leaves no hole.
    double y = iconRect.bottom() + roundPoint(5 * s);
    if (DisplayItem::hasVisibleText(item.groupLabel)) {
        // The pill is 4 shorter than the group row at a text scale of 1, while y advances by the
        // whole row; the difference is the gap to the next label.
        const QRectF pill(cell.left() + 7 * t, y, cell.width() - 14 * t, layout.groupHeight - 4 * t);
        canvas.fillRoundedRect(pill, pill.height() / 2, Color::of(ColorRole::controlAccent, 0.12));
        const Font font = Font::system(fs, FontWeight::semibold);
        const QRectF text = pill.adjusted(3 * t, 3 * t, -3 * t, -3 * t);
        // The name is shortened with the same font and width that are used to draw it; a change to
        // one must be made to the other.
        DrawingText::box(canvas, compactGroupName(*item.groupLabel, text.width(), font), text,
                         DrawingText::style(font, Color::of(ColorRole::controlAccent), platform::LineBreak::clip,
                                            platform::TextAlignment::center));
        y += layout.groupHeight;
    }
    if (DisplayItem::hasVisibleText(item.appLabel)) {
        // One step smaller than the main label, but not below 9 at a text scale of 1: a label size
        // of 11 gives 10, and 9.5 gives 9.
        DrawingText::centredLine(canvas, *item.appLabel, QRectF(cell.left() + 6 * t, y, cell.width() - 12 * t, layout.appHeight),
                                 Font::system(std::max(fs - t, 9 * t)), Color::of(ColorRole::secondaryLabel));
        y += layout.appHeight;
    }
    platform::TextStyle label = DrawingText::style(Font::system(fs), Color::of(ColorRole::label), platform::LineBreak::wordWrap,
                                                   platform::TextAlignment::center);
    // Just a full label in a layout without blocks is drawn untruncated; in other cases the last
    // line that fits is cut short.
    const bool whole = item.fullLabel && !layout.usesBlocks;
    label.usesFontLeading = whole;
    label.truncatesLastVisibleLine = !whole;
    DrawingText::box(canvas, item.label, QRectF(cell.left() + 6 * t, y, cell.width() - 12 * t, layout.labelHeight()), label);
}

void SwitcherGridView::drawScrollIndicator(platform::Canvas& canvas, double x, double width, const Color& color) const
{
    const double maxOffset = maxTileOffset();
    // Nothing to scroll means no indicator, and it also keeps a zero out of the division below.
    if (maxOffset <= 0)
        return;
    // The thumb's share of the track is track / (maxOffset + track). With the grid bottom at 500
    // and a header of 40 the track is 452; a maxOffset of 452 then gives a thumb of 226.
    const double track = std::max(gridBottom() - layout.headerHeight - 8, trackMinimum);
    // The thumb never outgrows its track, however short the track is.
    const double thumb = std::min(std::max(track * track / (maxOffset + track), thumbMinimum), track);
    // Maps the offset onto the free part of the track. With those numbers, a tileOffset of 226 is
    // halfway, so y is 40 + 4 + 113 = 157.
    const double y = layout.headerHeight + 4 + (track - thumb) * tileOffset / maxOffset;
    canvas.fillRoundedRect(QRectF(x, y, width, thumb), width / 2, color);
}

void SwitcherGridView::drawDetails(platform::Canvas& canvas) const
{
    if (!layout.footerVisible || items.isEmpty())
        return;
    // A selection past the end falls back to the last item, while a negative one stays negative
    // and is caught below.
    const int described = std::min(int(items.size()) - 1, selected);
    // No selection describes nothing.
    if (described < 0)
        return;
    const DisplayItem& item = items[described];
    const double t = layout.textScale();
    const QRectF bounds = rect();
    const QRectF f(GridLayout::padding, bounds.height() - layout.detailHeight() - GridLayout::padding / 2,
                   bounds.width() - 2 * GridLayout::padding, layout.detailHeight());

    // Uses the same inset of 12 as the tile's label, so the measurement wraps where the tile does.
    const double labelWidth = std::max(layout.cellWidth() - 12 * t, 1.0);
    const double measured =
        platform::TextSystem::shared().boundingSize(item.label, Font::system(layout.labelFontSize()), labelWidth, true).height();
    // The title is repeated in the footer only when the tile could not show the whole label. The
    // half point absorbs rounding: with a label height of 28, a measured 28.3 counts as fitting
    // and 42 does not.
    const QString title = measured > layout.labelHeight() + 0.5 ? item.detailTitle : QString();

    QStringList badges = QStringList{item.detailSubtitle} + EntryTexts::badges(item, false);
    badges.removeAll(QString());
    const QString badgeLine = badges.join(badgeSeparator);

    if (title.isEmpty() && badgeLine.isEmpty() && item.contents.isEmpty() && item.tabs.isEmpty())
        return;
    if (usesCardSurfaces)
        drawReadingSurface(canvas, f, 14);
    canvas.fillRect(QRectF(f.left() + 8, f.top() + 2, f.width() - 16, 1), Color::of(ColorRole::separator));
    // Title and badge line stack at 10 and 31 when both exist; either one alone sits at 19.
    DrawingText::centredLine(canvas, title, QRectF(f.left(), f.top() + (badgeLine.isEmpty() ? 19 : 10), f.width(), 20),
                             Font::system(detailTitleSize, FontWeight::semibold), Color::of(ColorRole::label));
    DrawingText::centredLine(canvas, badgeLine, QRectF(f.left(), f.top() + (title.isEmpty() ? 19 : 31), f.width(), 17),
                             Font::system(detailBadgeSize), Color::of(ColorRole::secondaryLabel));
    if (layout.tabRows > 0 && !item.tabs.isEmpty()) {
        drawTabs(canvas, item.tabs,
                 QRectF(f.left() + 8, f.top() + GridLayout::baseDetailHeight + 4, f.width() - 16,
                        layout.tabRows * GridLayout::tabRowHeight));
    }
}

void SwitcherGridView::drawEmptyState(platform::Canvas& canvas) const
{
    const QRectF bounds = rect();
    // Centres a box of 360 by 48: in a view of 800 by 600 the margins are 220 and 276. In a
    // smaller view they stop at zero and the box shrinks to the view.
    const double dx = std::max((bounds.width() - emptyBox.width()) / 2, 0.0);
    const double dy = std::max((bounds.height() - emptyBox.height()) / 2, 0.0);
    const QRectF box = bounds.adjusted(dx, dy, -dx, -dy);
    if (usesCardSurfaces)
        drawReadingSurface(canvas, box, 12);
    // A visible search field means that the query matched nothing; without one there were no
    // windows to begin with.
    const QString message = L10n::text(searchField->isHidden() ? nothingToShowText : noMatchText);
    DrawingText::centredLine(canvas, message, box, Font::system(emptyMessageSize), Color::of(ColorRole::secondaryLabel));
}

void SwitcherGridView::drawReadingSurface(platform::Canvas& canvas, const QRectF& rect, double radius) const
{
    canvas.fillRoundedRect(rect, radius, Color::of(ColorRole::windowBackground, readingAlpha(currentDisplayOptions())));
}
