/*
 * Checks the geometry that GridLayout produces, from single measures up to whole arrangements of
 * cells. Items go through the tiles helper into GridLayout::compute, which searches for a scale
 * and then fills in columns, rows, reserved heights and, for keyed items, explicit block cells.
 * The two list arrangements come from GridLayout::column and GridLayout::list and bypass that
 * helper. Expected values are worked out by hand from the full-scale constants, so several tests
 * first assert that the scale is 1 before they compare numbers.
 */
#include "presentation/GridLayout.h"

#include "platform/canvas/TextSystem.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The labels are never empty, so layouts made from these items reserve room for titles.
QList<DisplayItem> titled(int count)
{
    QList<DisplayItem> items;
    for (int i = 0; i < count; ++i) {
        DisplayItem item;
        item.label = QStringLiteral("App %1").arg(i);
        items.append(item);
    }
    return items;
}

// A missing key and a present key are different inputs here: std::nullopt means the item names no
// application or group, which is why the first two arguments are optionals and the titles are
// plain strings.
DisplayItem blockItem(std::optional<QString> app, std::optional<QString> group = std::nullopt, QString appTitle = {},
                      QString groupTitle = {})
{
    DisplayItem item;
    item.label = QStringLiteral("x");
    item.blockApp = app;
    item.blockGroup = group;
    item.blockAppTitle = appTitle;
    item.blockGroupTitle = groupTitle;
    return item;
}

// Asks for no tab rows and no contents height, so the header, the footer flag and the maximum
// scale are what varies besides the items and the room.
GridLayout tiles(const QList<DisplayItem>& items, QSizeF room, double header = 0, bool footer = false, double maxScale = 1)
{
    return GridLayout::compute(int(items.size()), room, 0, items, header, 0, footer, maxScale);
}

} // namespace

TEST(GridLayoutTest, MeasuresFollowTheScaleAndRoundOnlyFromFiftyFiveHundredths)
{
    struct Case {
        bool blocks;
        double scale;
        double cellWidth;
        double iconSize;
    };
    // Full-scale tiles are 136 wide with icons of 96, or 120 and 80 in blocks. At 0.6 the products
    // 81.6 and 57.6 round to 82 and 58, while at 0.53 the values 72.08 and 50.88 stay fractional.
    const Case cases[] = {
        {false, 1.0, 136, 96}, {true, 1.0, 120, 80}, {false, 0.6, 82, 58}, {false, 0.53, 72.08, 50.88}, {true, 0.5, 60, 40},
    };
    for (const Case& c : cases) {
        GridLayout layout;
        layout.usesBlocks = c.blocks;
        layout.scale = c.scale;
        EXPECT_NEAR(layout.cellWidth(), c.cellWidth, 1e-9) << c.scale;
        EXPECT_NEAR(layout.iconSize(), c.iconSize, 1e-9) << c.scale;
        // The label font shrinks more slowly than the tile may, because it is held at 10 or more,
        // times the text scale.
        EXPECT_GE(layout.labelFontSize(), 10 * layout.textScale() - 1e-9);
    }
}

TEST(GridLayoutTest, LabelAndCellHeightsAtFullScale)
{
    GridLayout layout;
    EXPECT_EQ(layout.labelHeight(), 32); // ceil(2.7 × 11.5)
    // The sum is 155 with titles. Without them the 32 of the label drops out and 123 remains.
    EXPECT_EQ(layout.cellHeight(), 10 + 12 + 96 + 5 + 32);
    layout.hasTitles = false;
    EXPECT_EQ(layout.cellHeight(), 10 + 12 + 96 + 5);
    layout.scale = 0.5;
    layout.hasTitles = true;
    // A scale of 0.5 lies below the rounding threshold, so the label height is the bare product
    // without the ceiling.
    EXPECT_NEAR(layout.labelHeight(), 2.7 * layout.labelFontSize(), 1e-9);
}

TEST(GridLayoutTest, FooterAndSizeOfAnEmptyLayout)
{
    GridLayout layout;
    EXPECT_EQ(layout.detailHeight(), 52);
    layout.tabRows = 2;
    layout.contentsHeight = 100;
    // Contents of 100, the base of 52, two tab rows of 18 and 6 of spacing make 194.
    EXPECT_EQ(layout.detailHeight(), 100 + 52 + 2 * 18 + 6);
    layout.footerVisible = false;
    EXPECT_EQ(layout.detailHeight(), 0);
    // With no cells to widen it the layout still reports a width of 400, and 360 as a list.
    EXPECT_EQ(layout.size().width(), 400);
    layout.isList = true;
    // The footer flag is still false here, so a list keeps its 26 whatever that flag says.
    EXPECT_EQ(layout.detailHeight(), 26);
    EXPECT_EQ(layout.size().width(), 360);
}

TEST(GridLayoutTest, TheScaleSearchFindsTheLargestFittingScale)
{
    struct Case {
        int count;
        QSizeF room;
        double maxScale;
        int cols;
        int rows;
        bool fits;
    };
    // The 20 items show the shrinking: at scale 1 two rows of 155 plus the header of 56 exceed
    // 356. One step down the tile is round(136 × 0.94) = 128 wide, and ten of them fit the width.
    // The 7 items get one column because two tiles of 136 take 272 and leave too little of 300 for
    // the margins.
    const Case cases[] = {
        {8, {1353, 356}, 1.0, 8, 1, true},
        {0, {1353, 356}, 1.0, 1, 1, true},
        {20, {1353, 356}, 1.0, 10, 2, true},
        {7, {300, 2000}, 1.0, 1, 7, true},
        {3, {1353, 800}, 1.25, 3, 1, true},
        {500, {400, 60}, 1.0, 0, 0, false},
    };
    for (const Case& c : cases) {
        const GridLayout layout = tiles(titled(c.count), c.room, 56, false, c.maxScale);
        EXPECT_EQ(layout.fitsAll, c.fits) << c.count;
        if (c.fits) {
            EXPECT_EQ(layout.cols, c.cols) << c.count;
            EXPECT_EQ(layout.rows, c.rows) << c.count;
            EXPECT_LE(layout.size().width(), c.room.width());
            EXPECT_LE(layout.size().height(), c.room.height());
            // One step larger would not have fitted, unless the start scale fitted.
            if (layout.scale < c.maxScale) {
                // This search starts a hair above the step before the found scale, and its next
                // try is a hair above the found scale itself. For a found scale of 0.94 it tries
                // 1.000001 and then 0.94000094, so it must not end lower than the first search
                // did.
                const GridLayout larger = tiles(titled(c.count), c.room, 56, false, layout.scale / 0.94 * 1.000001);
                EXPECT_GE(larger.scale, layout.scale);
            }
        } else {
            // When nothing fits, the search gives up and keeps its last try: the start scale
            // followed by 239 reductions of 6 percent each.
            EXPECT_NEAR(layout.scale, std::pow(0.94, 239), 1e-12);
        }
    }
}

TEST(GridLayoutTest, ANonPositiveMaximumScaleStartsAtOneThousandth)
{
    const GridLayout layout = tiles(titled(2), {1000, 1000}, 0, false, 0);
    // A maximum of zero is raised to 0.001, since multiplying zero by 0.94 would never give a
    // usable tile.
    EXPECT_DOUBLE_EQ(layout.scale, 0.001);
    EXPECT_TRUE(layout.fitsAll);
}

TEST(GridLayoutTest, EmptyItemsAreTitledAndUntitledItemsReserveNoLabel)
{
    EXPECT_TRUE(tiles({}, {800, 400}).hasTitles);
    // These are three default-made items with empty labels. One empty list and three empty labels
    // give opposite answers, so the title check must not treat them alike.
    QList<DisplayItem> untitled(3);
    const GridLayout layout = tiles(untitled, {800, 400});
    EXPECT_FALSE(layout.hasTitles);
    EXPECT_EQ(layout.labelHeight(), 0);
}

TEST(GridLayoutTest, GroupAndApplicationLinesAreReservedOnlyForVisibleText)
{
    QList<DisplayItem> items = titled(3);
    // Text made of blanks, tabs and line breaks counts as no text, so neither line takes up
    // height.
    items[0].groupLabel = QStringLiteral("  \n ");
    items[1].appLabel = QStringLiteral("\t");
    GridLayout layout = tiles(items, {1000, 600});
    EXPECT_EQ(layout.groupHeight, 0);
    EXPECT_EQ(layout.appHeight, 0);

    // One item with visible text is enough to reserve the line in the whole layout, which keeps
    // all tiles equally tall.
    items[2].groupLabel = QStringLiteral("Work");
    items[2].appLabel = QStringLiteral("Chromium");
    layout = tiles(items, {1000, 600});
    const platform::FontMetrics m =
        platform::TextSystem::shared().metrics(platform::Font::system(layout.labelFontSize(), platform::FontWeight::semibold));
    EXPECT_NEAR(layout.groupHeight, 10 * layout.textScale() + m.ascender - m.descender + m.leading, 1e-9);
    EXPECT_NEAR(layout.appHeight, 1.5 * layout.labelFontSize() + 3 * layout.textScale(), 1e-9);
}

TEST(GridLayoutTest, WholeLabelsMakeEveryCellTallEnough)
{
    QList<DisplayItem> items = titled(2);
    items[1].label = QStringLiteral("A long window title that wraps over many lines of the tile label area for sure");
    items[1].fullLabel = true;
    const GridLayout layout = tiles(items, {1000, 800});
    // The literals below, 11.5 for the font and 136 for the tile, hold at full scale alone.
    ASSERT_EQ(layout.scale, 1);
    // The label wraps within 136 − 20 = 116, and the layout adds one and a half font sizes, 17.25,
    // to the measured height.
    const double measured = std::ceil(
        platform::TextSystem::shared().boundingSize(items[1].label, platform::Font::system(11.5), 136 - 20, true).height());
    EXPECT_DOUBLE_EQ(layout.fullLabelHeight, measured + 1.5 * 11.5);
    // 32 is the height of an ordinary label at this scale. One item that asks for its full label
    // raises the shared label height past it.
    EXPECT_GT(layout.labelHeight(), 32);
}

TEST(GridLayoutTest, FooterRoomLimitsTabRowsAndContents)
{
    // room = 300 − (0 + 27 + 52) − 75 = 146 → (146 − 6) / 18 = 7 rows would fit, 3 wanted.
    GridLayout layout = GridLayout::compute(2, {1000, 300}, 3, titled(2), 0, 500, true);
    // All three rows fit and use 3 × 18 + 6 = 60, so the contents get 86 of the 500 asked for.
    EXPECT_EQ(layout.tabRows, 3);
    EXPECT_DOUBLE_EQ(layout.contentsHeight, 146 - 60);
    // Nine rows are cut to seven, which use 7 × 18 + 6 = 132. The 14 left over still hold the
    // contents of 10, so those stay whole.
    layout = GridLayout::compute(2, {1000, 300}, 9, titled(2), 0, 10, true);
    EXPECT_EQ(layout.tabRows, 7);
    EXPECT_DOUBLE_EQ(layout.contentsHeight, 10);
    // Without a footer there is no room to share out, and the requested nine rows are kept as they
    // are.
    layout = GridLayout::compute(2, {1000, 300}, 9, titled(2), 0, 10, false);
    EXPECT_EQ(layout.tabRows, 9);
}

TEST(GridLayoutTest, BlocksRunOverEqualKeysAndWrapGroupsInsideTheirBand)
{
    // Items 0-1 have no block key (one block), 2 is a block of one, 3-7 a block whose
    // group of five wraps at the block's column count.
    QList<DisplayItem> items{blockItem(std::nullopt), blockItem(std::nullopt), blockItem(QStringLiteral("b"))};
    for (int i = 0; i < 5; ++i)
        items.append(blockItem(QStringLiteral("c"), QStringLiteral("g"), QStringLiteral("C"), QStringLiteral("G")));
    const GridLayout layout = tiles(items, {900, 2000});
    ASSERT_TRUE(layout.usesBlocks);
    ASSERT_EQ(layout.scale, 1);
    const double cw = 120, ch = layout.cellHeight(), pad = 8, band = 24, gap = 14;
    // max columns = (900 − 36 − 16) / 120 = 7; row limit 856.
    EXPECT_EQ(layout.cols, 7);
    // The container is 840 for seven columns, 16 for the block padding and 36 for the outer
    // margins, 892 in all.
    EXPECT_EQ(*layout.containerWidth, 7 * cw + 2 * pad + 36);
    // Block widths 256, 136 and 5·120 + 16 = 616: the first two share a row (256 + 14 + 136 ≤ 856).
    const double rowWidth = 256 + gap + 136;
    // Each row of blocks is centred on its own and then rounded to a whole point. In a width of
    // 892 the row of 406 starts at 243.
    const double x0 = std::round((layout.size().width() - rowWidth) / 2);
    EXPECT_EQ(layout.cells[0], QRectF(x0 + pad, 18 + pad, cw, ch));
    EXPECT_EQ(layout.cells[1], QRectF(x0 + pad + cw, 18 + pad, cw, ch));
    EXPECT_EQ(layout.cells[2], QRectF(x0 + 256 + gap + pad, 18 + pad, cw, ch));
    // Third block: title band and group band, five cells in one line.
    const double y2 = 18 + (ch + 2 * pad) + gap;
    // The third block cannot join the first row, because 406 + 14 + 616 is more than 856. Alone in
    // its row it starts at (892 − 616) / 2 = 138.
    const double x2 = std::round((layout.size().width() - 616) / 2);
    EXPECT_EQ(layout.cells[3], QRectF(x2 + pad, y2 + pad + band + band, cw, ch));
    EXPECT_EQ(layout.cells[7], QRectF(x2 + pad + 4 * cw, y2 + pad + 2 * band, cw, ch));
    // Decorations: one band per block, then the group band of the third.
    ASSERT_EQ(layout.decorations.size(), 4);
    EXPECT_TRUE(layout.decorations[3].isGroup);
    EXPECT_EQ(layout.decorations[2].title, QStringLiteral("C"));
    // The group band is inset by 3 on both sides and covers its title strip together with the
    // cells below it.
    EXPECT_EQ(layout.decorations[3].rect, QRectF(x2 + pad + 3, y2 + pad + band, 5 * cw - 6, ch + band));
    EXPECT_DOUBLE_EQ(*layout.contentHeight, y2 + pad + 2 * band + ch + pad);
    // Beyond the explicit cells the regular grid answers.
    EXPECT_EQ(layout.cellRect(8).width(), cw);
}

TEST(GridLayoutTest, BlocksOfARowLineUpTheirFirstCellRows)
{
    QList<DisplayItem> items{blockItem(QStringLiteral("a"), std::nullopt, QStringLiteral("Title")), blockItem(QStringLiteral("b"))};
    const GridLayout layout = tiles(items, {900, 2000});
    ASSERT_TRUE(layout.usesBlocks);
    // The title band pushes the first block's cells down, and the untitled neighbour has to follow
    // or the tiles in one row would sit at different heights.
    EXPECT_EQ(layout.cells[0].top(), layout.cells[1].top());
    // The untitled block's own band grows to the row height.
    EXPECT_EQ(layout.decorations[0].rect.height(), layout.decorations[1].rect.height());
}

TEST(GridLayoutTest, NoBlockKeyKeepsThePlainGrid)
{
    QList<DisplayItem> items = titled(3);
    // A group key and a title do not switch blocks on; it takes an application key on at least one
    // item.
    items[0].blockGroup = QStringLiteral("g");
    items[0].blockAppTitle = QStringLiteral("T");
    EXPECT_FALSE(tiles(items, {900, 900}).usesBlocks);
}

TEST(GridLayoutTest, TheColumnListHasFixedRowsAndSectionGaps)
{
    GridLayout layout = GridLayout::column(0, {800, 500}, {});
    EXPECT_TRUE(layout.cells.isEmpty());
    // An empty list still has the 42 above the first row and the 4 below the last.
    EXPECT_EQ(*layout.contentHeight, 46);

    // A section starting at row 0 adds no gap, as nothing precedes it. The one at row 2 adds 12:
    // 42 + 2 × 44 + 12 = 142.
    layout = GridLayout::column(3, {800, 500}, {0, 2});
    ASSERT_EQ(layout.cells.size(), 3);
    EXPECT_EQ(layout.cells[0], QRectF(6, 42, 648, 44));
    EXPECT_EQ(layout.cells[1], QRectF(6, 86, 648, 44));
    EXPECT_EQ(layout.cells[2], QRectF(6, 142, 648, 44));
    EXPECT_EQ(*layout.contentHeight, 190);
    EXPECT_EQ(layout.size(), QSizeF(660, 225));
    EXPECT_TRUE(layout.fitsAll);
    // Three rows need 42 + 132 + 4 for the content and 35 below it, exactly 213, so one point less
    // no longer fits.
    EXPECT_TRUE(GridLayout::column(3, {400, 213}, {}).fitsAll);
    EXPECT_FALSE(GridLayout::column(3, {400, 212}, {}).fitsAll);
}

TEST(GridLayoutTest, TheMultiColumnListKeepsTheFirstBestColumnCount)
{
    struct Case {
        int count;
        QSizeF room;
        int cols;
        bool compact;
        double scale;
    };
    // Ties go to the smaller column count: three rows reach scale 1.0 in one column, and more
    // columns could not improve on it.
    const Case cases[] = {
        {3, {2000, 1000}, 1, false, 1.0},
        {40, {2000, 1000}, 2, false, 1.0}, // 919 / 44 = 20 rows fit: 2 columns of 20 at 1.0
        {0, {400, 400}, 1, false, 1.0},
    };
    for (const Case& c : cases) {
        const GridLayout layout = GridLayout::list(c.count, c.room, false);
        EXPECT_EQ(layout.cols, c.cols) << c.count;
        EXPECT_EQ(layout.compactList, c.compact);
        EXPECT_DOUBLE_EQ(layout.scale, c.scale);
        EXPECT_EQ(layout.cells.size(), c.count);
    }
    // Too many rows for normal rows: compact rows win with a larger scale.
    const GridLayout tight = GridLayout::list(30, {400, 500}, false);
    // Thirty rows need 1320 at the normal height of 44 and 960 at the compact height of 32. Both
    // exceed 500, but the compact rows have to shrink less.
    EXPECT_TRUE(tight.compactList);
    EXPECT_EQ(tight.cells[1].top() - tight.cells[0].top(), 32 * tight.scale);
    // Column by column.
    const GridLayout two = GridLayout::list(4, {1000, 81 + 88}, false);
    // The fixed parts take 81, which leaves 88 for two rows. Items 0 and 1 fill the first column
    // and item 2 opens the second, 380 further right.
    EXPECT_EQ(two.cols, 2);
    EXPECT_EQ(two.cells[2].left(), 380 + 6);
    EXPECT_EQ(two.cells[1].top(), 42 + 44);
}

TEST(GridLayoutTest, FillCanvasCentresTheCells)
{
    GridLayout layout = tiles(titled(2), {1000, 600}, 56, true);
    const QRectF before = layout.cellRect(1);
    const double w0 = layout.size().width();
    layout.fillCanvas({1000, 600}, 2);
    EXPECT_EQ(layout.size(), QSizeF(1000, 600));
    // Half of the added width goes to the left of the cells. The vertical shift is checked for its
    // direction alone.
    EXPECT_DOUBLE_EQ(layout.cellRect(1).left(), before.left() + (1000 - w0) / 2);
    EXPECT_GT(layout.cellRect(1).top(), before.top());
}

TEST(GridLayoutTest, HitTestingFindsTheFirstCellHoldingThePoint)
{
    const GridLayout layout = tiles(titled(3), {1000, 600});
    const QRectF second = layout.cellRect(1);
    EXPECT_EQ(layout.index(second.center(), 3), 1);
    // The top left corner belongs to the cell.
    EXPECT_EQ(layout.index(second.topLeft(), 3), 1);
    EXPECT_EQ(layout.index(QPointF(second.center().x(), 1), 3), std::nullopt);
    // The second argument limits how many cells are searched, so the same point misses once the
    // count excludes its cell.
    EXPECT_EQ(layout.index(second.center(), 1), std::nullopt);
    EXPECT_EQ(layout.index(second.center(), 0), std::nullopt);
}
