/*
 * Works out where the tiles of a grid or the rows of a list go and how large the whole is. The
 * grid search tries ever smaller scales until the result fits, either as a regular grid computed
 * on demand or as blocks with stored cell rectangles; the two list builders always store their
 * cells. Size, hit testing and cell lookup all derive from those same fields, so the scale and the
 * extra heights must be set before they are asked. Filling a canvas comes last, because it turns
 * the positions into fixed, shifted rectangles.
 */
#include "presentation/GridLayout.h"

#include "platform/canvas/TextSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Tiles shrink below this scale without rounding, so small tiles still shrink smoothly.
constexpr double roundingScale = 0.55;
// Bounds the search: starting from 1, the last scale tried is 0.94 to the power of 239, less than
// a millionth.
constexpr int scalePasses = 240;
constexpr double scaleStep = 0.94;
// A floor for the starting scale and for the width in which labels are measured; the shrinking
// itself may go below it.
constexpr double smallestScale = 0.001;
constexpr double tileWidth = 136;
constexpr double blockTileWidth = 120;
constexpr double tileIcon = 96;
constexpr double blockTileIcon = 80;
constexpr double listRowHeight = 44;
constexpr double compactRowHeight = 32;
constexpr double listDetailHeight = 26;
constexpr double defaultListWidth = 360;
constexpr double tabColumnWidth = 380;
constexpr int maxTabColumns = 3;
// Footer room kept free for the tiles: a quarter of the height, at most this much.
constexpr double footerReserve = 80;
constexpr double columnListWidth = 660;
constexpr double listTop = 42;
constexpr double listHeaderHeight = 38;
constexpr double sectionGap = 12;
constexpr double listChrome = 81; // header and footer of the multi-column list
constexpr double thinScale = 0.9; // below this the compact rows are tried too

double roundedAtScale(double value, double scale)
{
    return scale >= roundingScale ? roundPoint(value) : value;
}

// Two absent keys are equal; a present key equals only the same text.
bool sameKey(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return a == b;
}

// The first index of each maximal run of equal keys in [begin, end).
template <class Key>
QList<std::pair<int, int>> runs(int begin, int end, Key key)
{
    // Yields half-open pairs: the keys A A B A give {0,2}, {2,3}, {3,4}, so a key that returns
    // later opens a run of its own. An empty range yields nothing. The test for the end comes
    // first so that key is not called with an index past the last item.
    QList<std::pair<int, int>> result;
    int start = begin;
    for (int i = begin + 1; i <= end; ++i) {
        if (i == end || !sameKey(key(i), key(start))) {
            result.append({start, i});
            start = i;
        }
    }
    return result;
}

int ceilDiv(int a, int b)
{
    // For a count of 0 or more and a positive divisor: 7 items in rows of 3 need (7 + 2) / 3 = 3
    // rows.
    return (a + b - 1) / b;
}

} // namespace

double GridLayout::textScale() const
{
    // Stays at 1 down to a scale of 0.55 and then falls in proportion: a scale of 0.275 gives 0.5.
    return std::min(scale / roundingScale, 1.0);
}

double GridLayout::labelFontSize() const
{
    // The size is held at 10 once 11.5 * scale drops below it, near 0.87, and shrinks again only
    // when textScale falls under 1. A scale of 0.7 gives 10, a scale of 0.275 gives 5.
    return std::max(11.5 * scale, 10.0) * textScale();
}

double GridLayout::cellWidth() const
{
    return roundedAtScale((usesBlocks ? blockTileWidth : tileWidth) * scale, scale);
}

double GridLayout::iconSize() const
{
    return roundedAtScale((usesBlocks ? blockTileIcon : tileIcon) * scale, scale);
}

double GridLayout::labelHeight() const
{
    if (!hasTitles)
        return 0;
    // Rounded up while the scale is at least 0.55, so 2.7 * 11.5 = 31.05 becomes 32 at full size;
    // below that it stays fractional to keep the shrinking smooth.
    const double lines = scale / roundingScale < 1 ? 2.7 * labelFontSize() : std::ceil(2.7 * std::max(11.5 * scale, 10.0));
    return std::max(fullLabelHeight, lines);
}

double GridLayout::cellHeight() const
{
    if (isList)
        return (compactList ? compactRowHeight : listRowHeight) * scale;
    return roundPoint(10 * scale) + roundPoint(12 * scale) + iconSize() + roundPoint(5 * scale) + labelHeight() + groupHeight
           + appHeight;
}

double GridLayout::contentBottom() const
{
    // A stored height wins over the row formula, which cannot describe blocks of differing height
    // or rows with gaps between sections.
    return contentHeight ? *contentHeight : headerHeight + padding + rows * cellHeight();
}

double GridLayout::detailHeight() const
{
    if (isList)
        return listDetailHeight;
    if (!footerVisible)
        return 0;
    // The extra 6 is added once for the whole tab grid, not per row; compute subtracts the same
    // amount when it shares out the footer's room.
    return contentsHeight + baseDetailHeight + (tabRows > 0 ? tabRowHeight * tabRows + 6 : 0);
}

QSizeF GridLayout::size() const
{
    double width = 0;
    if (isList) {
        width = containerWidth.value_or(defaultListWidth);
    } else {
        // The upper limit is applied last, so it wins even over minWidth.
        width = std::max({containerWidth.value_or(0), cols * cellWidth() + 2 * padding, minWidth});
        if (maximumWidth)
            width = std::min(*maximumWidth, width);
    }
    return {width, contentBottom() + detailHeight() + padding / 2};
}

int GridLayout::tabColumns() const
{
    // Whole columns of 380 in the inner width: 800 gives 2, 300 is raised to 1, and 1600 would
    // give 4 but is held at 3.
    const int columns = int((size().width() - 2 * padding) / tabColumnWidth);
    return std::clamp(columns, 1, maxTabColumns);
}

QRectF GridLayout::cellRect(int i) const
{
    // Stored cells take precedence; other indices fall through to the regular grid, centred in the
    // total width.
    if (i >= 0 && i < cells.size())
        return cells[i];
    const int columns = std::max(cols, 1);
    // The remainder of a negative index is negative in C++, so the column count is added before a
    // second remainder: -1 with 4 columns gives column 3.
    const int column = ((i % columns) + columns) % columns;
    const int row = i / columns;
    const double x = roundPoint((size().width() - columns * cellWidth()) / 2) + column * cellWidth();
    const double y = headerHeight + padding + row * cellHeight();
    return {x, y, cellWidth(), cellHeight()};
}

std::optional<int> GridLayout::index(const QPointF& p, int count) const
{
    for (int i = 0; i < count; ++i) {
        const QRectF r = cellRect(i);
        // Left and top edges belong to a cell, right and bottom edges do not, so a point on a
        // shared border hits exactly one tile. QRectF::contains would accept it for both.
        if (p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom())
            return i;
    }
    return std::nullopt;
}

GridLayout GridLayout::compute(int count, const QSizeF& maxSize, int wantedTabRows, const QList<DisplayItem>& labels,
                               double headerHeight, double contentsHeight, bool footerVisible, double maximumScale)
{
    const platform::TextSystem& text = platform::TextSystem::shared();
    GridLayout base;
    base.maximumWidth = maxSize.width();
    base.tabRows = wantedTabRows;
    base.headerHeight = headerHeight;
    base.contentsHeight = contentsHeight;
    base.footerVisible = footerVisible;
    const bool anyBlock = std::any_of(labels.begin(), labels.end(), [](const DisplayItem& item) { return item.blockApp.has_value(); });
    // Blocks need one item per tile, because arrangeBlocks sizes its cells from the items and not
    // from count.
    base.usesBlocks = count == labels.size() && count > 0 && anyBlock;
    // Without any labels room for titles is reserved all the same; with labels, one that is not
    // empty is enough.
    base.hasTitles = labels.isEmpty()
                     || std::any_of(labels.begin(), labels.end(), [](const DisplayItem& item) { return !item.label.isEmpty(); });

    if (footerVisible) {
        // What the footer may use beyond its fixed part. The tiles' reserve is 60 for a height of
        // 240 and stays at 80 from a height of 320 on.
        double room = maxSize.height() - (headerHeight + 27 + baseDetailHeight)
                      - std::min(0.25 * maxSize.height(), footerReserve);
        // Tab rows are served before the contents text: only whole rows count, after the one-off
        // 6, and a negative room counts as none. The text then gets at most what is left.
        const int fitting = int(std::max(room - 6, 0.0) / tabRowHeight);
        base.tabRows = std::min(wantedTabRows, fitting);
        if (base.tabRows > 0)
            room -= tabRowHeight * base.tabRows + 6;
        base.contentsHeight = std::min(std::max(room, 0.0), contentsHeight);
    }

    const bool anyGroup = std::any_of(labels.begin(), labels.end(),
                                      [](const DisplayItem& item) { return DisplayItem::hasVisibleText(item.groupLabel); });
    const bool anyApp = std::any_of(labels.begin(), labels.end(),
                                    [](const DisplayItem& item) { return DisplayItem::hasVisibleText(item.appLabel); });

    double s = std::max(maximumScale, smallestScale);
    GridLayout layout;
    for (int pass = 0; pass < scalePasses; ++pass) {
        // Each pass starts from the untouched base, so heights, cells and widths measured at the
        // previous scale cannot leak into this one.
        layout = base;
        layout.scale = s;
        const double t = layout.textScale();
        const double fs = layout.labelFontSize();
        if (anyGroup) {
            const platform::FontMetrics m = text.metrics(platform::Font::system(fs, platform::FontWeight::semibold));
            // The descender counts as a negative number here, so subtracting it adds the part
            // below the baseline.
            layout.groupHeight = 10 * t + m.ascender - m.descender + m.leading;
        }
        if (anyApp)
            layout.appHeight = 1.5 * fs + 3 * t;

        if (layout.usesBlocks) {
            // Needs the scale, groupHeight and appHeight set above, since the cell height it works
            // with includes them.
            layout.arrangeBlocks(labels, maxSize);
        } else {
            // Cells share one height, so the tallest whole label decides it for the entire grid.
            double tallest = 0;
            for (const DisplayItem& item : labels) {
                if (!item.fullLabel)
                    continue;
                const double boxWidth = std::max(layout.cellWidth() - 20 * t, smallestScale);
                double height = text.boundingSize(item.label, platform::Font::system(fs), boxWidth, true).height();
                if (s / roundingScale >= 1)
                    height = std::ceil(height);
                tallest = std::max(tallest, height + 1.5 * fs);
            }
            layout.fullLabelHeight = tallest;
            const int maxCols = std::max(1, int((maxSize.width() - 2 * padding) / roundedAtScale(tileWidth * s, s)));
            const int n = std::max(count, 1);
            // Rows are fixed first and the columns then narrowed to match: 5 tiles with room for 4
            // columns take 2 rows and therefore 3 columns, giving 3 + 2 and not 4 + 1.
            layout.rows = ceilDiv(n, maxCols);
            layout.cols = ceilDiv(n, layout.rows);
        }
        const QSizeF size = layout.size();
        // The size already caps the width at maximumWidth, so it is the height that drives the
        // shrinking; smaller tiles also allow more columns and so fewer rows.
        if (size.height() <= maxSize.height() && size.width() <= maxSize.width()) {
            layout.fitsAll = true;
            return layout;
        }
        s *= scaleStep;
    }
    // Reached when no pass fitted: the last and smallest layout is returned without fitsAll being
    // set.
    return layout;
}

// Works in two stages: tiles are first placed relative to their block's corner, then whole blocks
// are packed into rows and their rectangles moved into place. Relies on items with equal keys
// standing next to each other; a key that comes back later starts another block or group.
void GridLayout::arrangeBlocks(const QList<DisplayItem>& items, const QSizeF& maxSize)
{
    struct Block {
        QList<int> indices;
        QList<QRectF> cells;
        QList<Decoration> decorations;
        QSizeF size;
        double band = 0;
    };

    const double s = scale;
    const double pad = 8 * s;
    const double cw = cellWidth();
    const double ch = cellHeight();
    const double band = 24 * s;
    const double gap = 14 * s;
    const int count = int(items.size());

    const int maxCols = std::max(1, int((maxSize.width() - 2 * padding - 2 * pad) / cw));
    cols = maxCols;
    const double rowLimit = maxCols * cw + 2 * pad;
    // Set before the rows are centred, because size() reads it. It stands for a full row of
    // columns, so the width does not depend on how well the blocks happen to fill it.
    containerWidth = std::max(rowLimit + 2 * padding, minWidth);
    cells = QList<QRectF>(count);
    decorations.clear();

    QList<Block> blocks;
    for (const auto& [begin, end] : runs(0, count, [&](int i) { return items[i].blockApp; })) {
        Block block;
        const int bc = std::min(end - begin, maxCols);
        const double titleBand = items[begin].blockAppTitle.isEmpty() ? 0 : band;
        bool anyGroupTitle = false;
        for (int i = begin; i < end; ++i)
            anyGroupTitle = anyGroupTitle || (items[i].blockGroup && !items[i].blockGroupTitle.isEmpty());
        // One titled group reserves the band for every group of the block, which keeps the tiles
        // of neighbouring groups level.
        const double groupBand = anyGroupTitle ? band : 0;

        double y = pad + titleBand;
        int col = 0;
        double h = 0;
        const auto closeLine = [&] {
            y += h + pad;
            col = 0;
            h = 0;
        };
        for (const auto& [gBegin, gEnd] : runs(begin, end, [&](int i) { return items[i].blockGroup; })) {
            const int g = gEnd - gBegin;
            const int gc = std::min(g, bc);
            // A group is not split over the rest of a line: with 4 columns, a group of 2 after a
            // group of 3 starts a new line. A group of 6 takes a line of its own and wraps into 2
            // rows, so its cells can count columns from the left edge.
            if (col > 0 && col + gc > bc)
                closeLine();
            const double x = pad + col * cw;
            const double gh = ch * ceilDiv(g, bc) + groupBand;
            for (int k = 0; k < g; ++k) {
                block.indices.append(gBegin + k);
                block.cells.append(QRectF(x + cw * (k % bc), y + groupBand + ch * (k / bc), cw, ch));
            }
            // Items without a group key get no band decoration, though they are placed like a
            // group.
            if (items[gBegin].blockGroup)
                block.decorations.append({QRectF(x + 3, y, gc * cw - 6, gh), items[gBegin].blockGroupTitle, true});
            col += gc;
            h = std::max(h, gh);
            if (col >= bc)
                closeLine();
        }
        // The last line is usually not full and still has to add its height to y, which becomes
        // the height of the block.
        if (col > 0)
            closeLine();
        block.size = QSizeF(bc * cw + 2 * pad, y);
        // The block's own frame goes first, where the stretching step below looks for it at
        // position 0.
        block.decorations.prepend({QRectF(0, 0, block.size.width(), block.size.height()), items[begin].blockAppTitle, false});
        block.band = titleBand + groupBand;
        blocks.append(block);
    }

    QList<QList<int>> rowsOfBlocks;
    QList<double> usedWidths;
    for (int b = 0; b < blocks.size(); ++b) {
        const double width = blocks[b].size.width();
        // A block joins only the newest row, so the order of the items is kept. No block is wider
        // than rowLimit, so one that opens a row fits on it.
        if (!rowsOfBlocks.isEmpty() && usedWidths.last() + gap + width <= rowLimit) {
            rowsOfBlocks.last().append(b);
            usedWidths.last() += gap + width;
        } else {
            rowsOfBlocks.append(QList<int>{b});
            usedWidths.append(width);
        }
    }

    double y = headerHeight + padding;
    for (int r = 0; r < rowsOfBlocks.size(); ++r) {
        // Tiles of blocks in one row start level: with bands of 48 and 24 the second block's tiles
        // move down by 24, and the row height allows for that shift.
        double largestBand = 0;
        for (int b : rowsOfBlocks[r])
            largestBand = std::max(largestBand, blocks[b].band);
        double rowHeight = 0;
        for (int b : rowsOfBlocks[r])
            rowHeight = std::max(rowHeight, blocks[b].size.height() + largestBand - blocks[b].band);
        double x = roundPoint((size().width() - usedWidths[r]) / 2);
        for (int b : rowsOfBlocks[r]) {
            const Block& block = blocks[b];
            const double d = largestBand - block.band;
            for (int k = 0; k < block.indices.size(); ++k)
                cells[block.indices[k]] = block.cells[k].translated(x, y + d);
            for (int k = 0; k < block.decorations.size(); ++k) {
                Decoration decoration = block.decorations[k];
                decoration.rect.translate(x, y);
                // The frame takes the height of the row, so neighbouring blocks end at the same
                // line whatever they hold.
                if (!decoration.isGroup && k == 0)
                    decoration.rect.setHeight(rowHeight);
                else
                    decoration.rect.setHeight(decoration.rect.height() + d);
                decorations.append(decoration);
            }
            x += block.size.width() + gap;
        }
        y += rowHeight + gap;
    }
    // The loop adds a gap after every row, and the last one is taken off again.
    contentHeight = y - gap;
    // Blocks have no regular rows, so this is the number of cell heights that the content spans,
    // rounded up.
    rows = int(std::ceil((*contentHeight - headerHeight) / ch));
}

// A single column at full size: rows are not shrunk to fit, and fitsAll tells the caller whether
// they do.
GridLayout GridLayout::column(int count, const QSizeF& maxSize, const QSet<int>& gapsAbove)
{
    GridLayout layout;
    const double w = std::min(maxSize.width(), columnListWidth);
    double y = listTop;
    for (int i = 0; i < count; ++i) {
        // A gap above the first row is ignored. With a gap above index 2 the rows start at 42, 86
        // and 142.
        if (i > 0 && gapsAbove.contains(i))
            y += sectionGap;
        layout.cells.append(QRectF(6, y, w - 12, listRowHeight));
        y += listRowHeight;
    }
    layout.contentHeight = y + 4;
    layout.isList = true;
    layout.rows = std::max(count, 1);
    layout.headerHeight = listHeaderHeight;
    layout.footerVisible = false;
    layout.containerWidth = w;
    // Adds the same list footer and half padding as size(), so the test agrees with the height
    // reported later.
    layout.fitsAll = maxSize.height() >= *layout.contentHeight + listDetailHeight + padding / 2;
    return layout;
}

GridLayout GridLayout::list(int count, const QSizeF& maxSize, bool wide)
{
    // At least 1, so that a very low area still gives a positive scale.
    const double available = std::max(maxSize.height() - listChrome, 1.0);
    const int n = std::max(count, 1);

    struct Choice {
        int columns = 1;
        int rows = 1;
        double scale = 0;
        bool compact = false;
    };
    const auto best = [&](bool compact) {
        const double c = compact ? (wide ? 470 : 320) : (wide ? 600 : 380);
        const double r = compact ? compactRowHeight : listRowHeight;
        // The scale of -1 loses to any real candidate, so one column is tried and taken first.
        Choice choice{1, n, -1, compact};
        for (int k = 1; k <= n; ++k) {
            const int rows = ceilDiv(n, k);
            // The tighter of width and height decides, never above 1. For 20 narrow rows in a
            // width of 800 with 440 available, one column gives 440 / 880 = 0.5; two columns of 10
            // rows give 1 and end the search.
            const double scale = std::min({maxSize.width() / (k * c), available / (rows * r), 1.0});
            // A tie keeps the earlier choice, which has fewer columns.
            if (scale > choice.scale)
                choice = {k, rows, scale, compact};
            if (scale >= 1)
                break;
        }
        return choice;
    };
    Choice chosen = best(false);
    // Compact rows are taken only when the ordinary ones shrink below 0.9 and the compact ones
    // really allow a larger scale.
    if (chosen.scale < thinScale) {
        const Choice compact = best(true);
        if (compact.scale > chosen.scale)
            chosen = compact;
    }

    const double c = chosen.compact ? (wide ? 470 : 320) : (wide ? 600 : 380);
    const double r = chosen.compact ? compactRowHeight : listRowHeight;
    const double sigma = chosen.scale;
    GridLayout layout;
    for (int j = 0; j < count; ++j) {
        // Rows fill a column downwards before the next one starts: with 10 rows, index 13 lands in
        // column 1, row 3.
        const int column = j / chosen.rows;
        const int row = j % chosen.rows;
        layout.cells.append(QRectF(column * c * sigma + 6 * sigma, row * r * sigma + listTop, c * sigma - 12 * sigma, r * sigma));
    }
    layout.fitsAll = true;
    layout.isList = true;
    layout.compactList = chosen.compact;
    layout.cols = chosen.columns;
    layout.rows = chosen.rows;
    layout.scale = sigma;
    layout.headerHeight = listHeaderHeight;
    layout.footerVisible = false;
    layout.contentHeight = listTop + chosen.rows * r * sigma + 4 * sigma;
    layout.containerWidth = chosen.columns * c * sigma;
    return layout;
}

void GridLayout::fillCanvas(const QSizeF& canvas, int count)
{
    // Everything is measured before any field changes, because size(), contentBottom() and
    // cellRect() depend on the fields set below.
    const double w0 = size().width();
    const double top = headerHeight + padding;
    const double bottom = contentBottom();
    const double dx = (canvas.width() - w0) / 2;
    const double available = canvas.height() - detailHeight() - padding / 2;
    // Half of the free height, or 0 when there is none. With 500 available and content from 60 to
    // 300 the tiles move down by (500 - 60 - 240) / 2 = 100.
    const double dy = std::max((available - top - std::max(bottom - top, 0.0)) / 2, 0.0);
    QList<QRectF> moved;
    for (int i = 0; i < count; ++i)
        moved.append(cellRect(i).translated(dx, dy));
    // The positions are stored from here on, so the regular grid formula no longer applies to
    // these indices and cannot shift them again when the width changes.
    cells = moved;
    for (Decoration& decoration : decorations)
        decoration.rect.translate(dx, dy);
    containerWidth = canvas.width();
    maximumWidth = canvas.width();
    // Together with the footer and the half padding this makes size() return exactly the height of
    // the canvas.
    contentHeight = available;
}
