/*
 * Paints the list form of the switcher panel: a heading with the item count, a separator, the
 * rows, a footer line and the scroll indicator. drawList works out once whether a search is
 * running and whether the items form a tree, then passes both answers on so that rows and footer
 * agree. Each row is placed from its cell rectangle and the layout scale, with the icon and label
 * measured from the left edge and the trailing text and marks from the right. The drawing reads
 * the selection and layout as they stand and changes neither.
 */
#include "presentation/SwitcherGridView.h"

#include "platform/canvas/SymbolGlyphs.h"
#include "platform/canvas/TextSystem.h"
#include "presentation/DisplayState.h"
#include "presentation/DrawingText.h"
#include "presentation/SwitcherSearchField.h"
#include "presentation/EntryTexts.h"
#include "windows/L10n.h"

#include <algorithm>

using platform::Color;
using platform::ColorRole;
using platform::Font;
using platform::FontWeight;

namespace {

constexpr double headingFontSize = 12;
constexpr double countFontSize = 11;
constexpr double symbolPointSize = 13;
constexpr double faviconSize = 16;
constexpr double indentStep = 18;
constexpr double labelFontSize = 13;
constexpr double appLabelFontSize = 11;
constexpr double appLabelDrop = 18;
constexpr double trailingFontSize = 10.5;
// The most of a row's width that the trailing text may take, so that a long one still leaves room
// for the label.
constexpr double trailingShare = 0.4;
// Below this scale the row labels, 13 points at full size, fall under about 8.5 points, and the
// footer takes over showing the selected one.
constexpr double smallListScale = 0.65;
constexpr double footerSmallSize = 13;
constexpr double footerSize = 10.5;
// These texts go through L10n::text when the footer is drawn, so the lookup depends on their exact
// wording.
const QString searchHintText = QStringLiteral("↑↓ 選択    ·    Enterで開く    ·    Escで検索を閉じる");
const QString treeHintText = QStringLiteral("↑↓ 選択    ·    ←→ アプリ    ·    Enterで切り替え");
const QString flatHintText = QStringLiteral("↑↓ 選択    ·    Enterで開く    ·    ⌫ 戻る");

platform::TextStyle rowText(const Font& font, const Color& color)
{
    return DrawingText::style(font, color, platform::LineBreak::truncateTail);
}

} // namespace

void SwitcherGridView::drawList(platform::Canvas& canvas, const QRectF& dirty)
{
    if (items.isEmpty())
        return;
    const platform::DisplayOptions options = currentDisplayOptions();
    const double w = width();
    const bool searching = !searchField->isHidden();
    // One indented item or one with a role is enough to make the list a tree. A search always
    // turns this off, whatever the items hold.
    const bool treeList = !searching && std::any_of(items.begin(), items.end(), [](const DisplayItem& item) {
        return item.indent > 0 || item.listRole != 0;
    });
    if (!searching) {
        const QString heading = listHeading.isEmpty() ? L10n::text(EntryTexts::untitledList) : listHeading;
        // The heading ends at w − 84 and the count begins at w − 78, so a long heading is cut off
        // before it reaches the number.
        DrawingText::box(canvas, heading, QRectF(16, 12, w - 100, 18),
                         rowText(Font::system(headingFontSize, FontWeight::medium), Color::of(ColorRole::secondaryLabel)));
        DrawingText::centredLine(canvas, QString::number(items.size()), QRectF(w - 78, 10, 64, 20), Font::system(countFontSize),
                                 Color::of(ColorRole::tertiaryLabel));
    }
    canvas.fillRect(QRectF(12, layout.headerHeight - 1, w - 24, 0.5), Color::of(ColorRole::separator, 0.45));
    canvas.save();
    // Keeps partly scrolled rows out of the header and footer. The height is held at zero or more
    // for a panel too short to have room for rows.
    canvas.clip(QRectF(0, layout.headerHeight, w, std::max(gridBottom() - layout.headerHeight, 0.0)));
    for (int i = 0; i < items.size(); ++i) {
        if (cellRect(i).intersects(dirty))
            drawListRow(canvas, i, searching, treeList, options);
    }
    // The clip has to end here, as the footer lies below the rows' area.
    canvas.restore();
    drawListFooter(canvas, searching, treeList);
    drawScrollIndicator(canvas, w - 5, 2, Color::of(ColorRole::tertiaryLabel));
}

void SwitcherGridView::drawListRow(platform::Canvas& canvas, int index, bool searching, bool treeList,
                                   const platform::DisplayOptions& options) const
{
    const DisplayItem& item = items[index];
    const double s = layout.scale;
    const QRectF cell = cellRect(index);
    if (index == selected) {
        const QRectF fill = cell.adjusted(4 * s, 2 * s, -4 * s, -2 * s);
        canvas.fillRoundedRect(fill, 8 * s, Color::of(ColorRole::controlAccent, options.dark ? 0.22 : 0.1));
        if (options.increaseContrast)
            canvas.strokeRoundedRect(fill, 8 * s, Color::of(ColorRole::controlAccent), s);
    }
    // Each level shifts the icon and label by 18 points at full scale, while the marks on the
    // right stay in line.
    const double indentX = item.indent * indentStep * s;
    const double box = layout.compactList ? 20 * s : 24 * s;
    const double iconX = cell.left() + 10 * s + indentX;
    const std::optional<QSizeF> symbolSize =
        item.listSymbol ? platform::SymbolGlyphs::naturalSize(*item.listSymbol, symbolPointSize) : std::nullopt;
    // A symbol whose size is unknown falls through to the favicon. With neither, the space stays
    // empty and the label keeps its place.
    if (symbolSize) {
        canvas.drawSymbol(*item.listSymbol,
                          QRectF(iconX + (box - symbolSize->width()) / 2, cell.center().y() - symbolSize->height() / 2,
                                 symbolSize->width(), symbolSize->height()),
                          Color::of(ColorRole::secondaryLabel), 1);
    } else if (item.listFavicon) {
        // The box scales but the favicon does not: at scale 1 in a 24-point box, 16 points leave a
        // margin of 4 on each side.
        canvas.drawImage(*item.listFavicon,
                         QRectF(iconX + (box - faviconSize) / 2, cell.center().y() - faviconSize / 2, faviconSize, faviconSize), 1);
    }
    if (item.mediaActive)
        drawMediaBadge(canvas, QRectF(cell.right() - 57 * s, cell.center().y() - 8 * s, 16 * s, 16 * s));
    const QRectF markRect(cell.right() - 29 * s, cell.center().y() - 6 * s, 12 * s, 12 * s);
    // Both marks use the same place, so an item that can be opened further shows the chevron even
    // if it is also a duplicate tab.
    if (item.canDrill) {
        if (platform::SymbolGlyphs::exists(QStringLiteral("chevron.right")))
            canvas.drawSymbol(QStringLiteral("chevron.right"), markRect, Color::of(ColorRole::secondaryLabel), 1);
    } else if (item.duplicateTab) {
        if (const std::optional<QString> symbol = duplicateTabSymbol())
            canvas.drawSymbol(*symbol, markRect, Color::of(ColorRole::secondaryLabel), 1);
    }
    const std::optional<QString> appLabel = searching ? item.appLabel : std::nullopt;
    // With an application name below it, the label starts higher to make room for two lines. Its
    // width gives up the indent again, so the right edge stays 42 scaled points inside the cell.
    QRectF label(cell.left() + 44 * s + indentX, cell.center().y() - (appLabel ? 16 * s : 9 * s), cell.width() - 86 * s - indentX,
                 19 * s);
    if (!searching && !item.listTrailing.isEmpty()) {
        const Font font = Font::monospacedDigit(trailingFontSize * s, FontWeight::regular);
        const platform::TextSystem& text = platform::TextSystem::shared();
        const double tw = text.width(item.listTrailing, font);
        const double th = text.lineHeight(font, false);
        // In a cell 400 wide at scale 1, text measuring 200 is cut to 160. An unindented label
        // then shrinks from 314 to 314 − 174 = 140, ending at 184, and the trailing text starts at
        // 206.
        const double w = std::min(trailingShare * cell.width(), tw);
        DrawingText::box(canvas, item.listTrailing, QRectF(cell.right() - 34 * s - w, cell.center().y() - th / 2, w, th),
                         rowText(font, Color::of(ColorRole::tertiaryLabel)));
        label.setWidth(label.width() - (14 * s + w));
    }
    // Outside a tree only role 2 keeps its look, so during a search other roles are drawn as
    // ordinary rows.
    const int role = treeList ? item.listRole : (item.listRole == 2 ? 2 : 0);
    DrawingText::box(canvas, item.label, label,
                     rowText(Font::system(labelFontSize * s, role != 0 ? FontWeight::semibold : FontWeight::regular),
                             Color::of(role == 2 ? ColorRole::controlAccent : ColorRole::label)));
    if (appLabel) {
        DrawingText::box(canvas, *appLabel, label.translated(0, appLabelDrop),
                         rowText(Font::system(appLabelFontSize), Color::of(ColorRole::secondaryLabel)));
    }
}

void SwitcherGridView::drawListFooter(platform::Canvas& canvas, bool searching, bool treeList) const
{
    const double s = layout.scale;
    const QRectF line(12, height() - 27, width() - 24, 20);
    const Color color = Color::of(ColorRole::secondaryLabel);
    // The bounds check matters because the selection may point at no item; the hint is then shown
    // instead, in the larger size.
    if (s < smallListScale && selected >= 0 && selected < items.size()) {
        DrawingText::centredLine(canvas, items[selected].label, line, Font::system(footerSmallSize), color);
        return;
    }
    // Searching is tested first and has its own hint, which names Escape as the way to close the
    // search.
    const QString hint = L10n::text(searching ? searchHintText : treeList ? treeHintText : flatHintText);
    DrawingText::centredLine(canvas, hint, line, Font::system(s < smallListScale ? footerSmallSize : footerSize), color);
}
