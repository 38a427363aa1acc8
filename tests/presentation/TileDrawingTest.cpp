/*
 * Checks how the grid view paints by reading back recorded drawing commands instead of pixels:
 * which text, symbol, image or shape was drawn, where, in which colour and under which clip or
 * layer. A test prepares entries, has them laid out and drawn through showGrid or showList, and
 * compares the commands with rectangles worked out from the view's layout and scale. Tests that
 * change the view afterwards call redraw before they look at the canvas again.
 */
#include "GridViewFixture.h"

#include "platform/canvas/TextSystem.h"
#include "windows/L10n.h"

#include <cmath>

using platform::Color;
using platform::ColorRole;

// Adds nothing to the fixture; the separate type gives these tests a suite name of their own.
class TileDrawingTest : public GridViewFixture {};

TEST_F(TileDrawingTest, ATileStacksIconGroupPillApplicationNameAndTitle)
{
    DisplayItem first = item(QStringLiteral("Inbox"));
    first.groupLabel = QStringLiteral("Work");
    first.appLabel = QStringLiteral("Mail");
    // The second tile has neither group nor application name and is not selected, so the counts
    // below separate what each tile draws from what the selection adds.
    showGrid({first, item(QStringLiteral("Other"))}, 0);
    const GridLayout& l = view->layout;
    // Gaps around the icon follow s while text insets follow t, so both are needed to rebuild the
    // expected rectangles.
    const double s = l.scale, t = l.textScale();
    const QRectF cell = view->cellRect(0);
    // The icon is centred across the cell, and its top gap is rounded to a whole number: at s =
    // 1.3, 12 * 1.3 = 15.6 becomes 16. The comparison is exact, so the rounding has to be repeated
    // here.
    const QRectF iconRect(cell.center().x() - l.iconSize() / 2, cell.top() + std::round(12 * s), l.iconSize(), l.iconSize());

    const auto images = canvas.ofKind(Kind::image);
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].rect, iconRect);

    // y is the top edge of the next row. It moves down by the height of each row checked, so a
    // wrong group height would also shift the application name and the title.
    double y = iconRect.bottom() + std::round(5 * s);
    const auto pill = canvas.text(QStringLiteral("Work"));
    ASSERT_TRUE(pill);
    // The pill stands 7t in from both sides and its text another 3t inside it. With t = 1, a cell
    // 100 wide has a pill 86 wide and text 80 wide.
    EXPECT_EQ(pill->rect, QRectF(cell.left() + 7 * t, y, cell.width() - 14 * t, l.groupHeight - 4 * t).adjusted(3 * t, 3 * t, -3 * t, -3 * t));
    EXPECT_EQ(pill->color, Color::of(ColorRole::controlAccent));
    y += l.groupHeight;
    const auto app = canvas.text(QStringLiteral("Mail"));
    ASSERT_TRUE(app);
    // Only the vertical centre is compared, within one unit, so the text may have a height other
    // than that of its row.
    EXPECT_NEAR(app->rect.center().y(), y + l.appHeight / 2, 1);
    y += l.appHeight;
    const auto title = canvas.text(QStringLiteral("Inbox"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->rect, QRectF(cell.left() + 6 * t, y, cell.width() - 12 * t, l.labelHeight()));
    EXPECT_TRUE(title->style.truncatesLastVisibleLine);

    // The selection card of the selected tile only, inset by 3t and 2t.
    const auto strokes = canvas.ofKind(Kind::strokeRoundedRect);
    ASSERT_EQ(strokes.size(), 1);
    EXPECT_EQ(strokes[0].rect, cell.adjusted(3 * t, 2 * t, -3 * t, -2 * t));
    EXPECT_EQ(strokes[0].color, Color::white(0.65));
}

TEST_F(TileDrawingTest, AWholeLabelIsNeverTruncated)
{
    DisplayItem whole = item(QStringLiteral("A title long enough to need several lines in the tile below its icon"));
    whole.fullLabel = true;
    // The other tile is selected, so the details area, which describes the selected entry, cannot
    // be the source of the long text found below.
    showGrid({whole, item(QStringLiteral("Short"))}, 1);
    const auto title = canvas.text(whole.label);
    ASSERT_TRUE(title);
    EXPECT_FALSE(title->style.truncatesLastVisibleLine);
    EXPECT_TRUE(title->style.usesFontLeading);
    // Lays the recorded text out again in the recorded rectangle and style. Words that found no
    // room there would be missing from the lines.
    const auto lines = platform::TextSystem::shared().lines(title->text, title->rect, title->style);
    QStringList shown;
    for (const auto& line : lines)
        shown.append(line.text);
    // Breaking into lines can drop the spaces at the breaks, so both sides are compared without
    // spaces.
    EXPECT_EQ(shown.join(QString()).simplified().remove(QLatin1Char(' ')), QString(whole.label).remove(QLatin1Char(' ')));
}

TEST_F(TileDrawingTest, TilesAndBandsStayInsideTheCellBandClip)
{
    showGrid({item(QStringLiteral("A"))}, 0);
    const auto images = canvas.ofKind(Kind::image);
    ASSERT_EQ(images.size(), 1);
    // The clip is optional, so it has to be present before the next check reads it.
    ASSERT_TRUE(images[0].clipRect);
    // The clip covers the full width from the lower edge of the header to the bottom of the grid,
    // which keeps tile drawing out of the header and of the area below.
    EXPECT_EQ(*images[0].clipRect,
              QRectF(0, view->layout.headerHeight, view->width(), view->gridBottom() - view->layout.headerHeight));
}

TEST_F(TileDrawingTest, ADisabledTileIsOneGroupAtThirtyPercent)
{
    DisplayItem disabled = item(QStringLiteral("Gone"));
    disabled.isDisabled = true;
    showGrid({disabled, item(QStringLiteral("Here"))}, 0);
    // One layer around the whole tile fades its parts together. Fading them one by one would let
    // overlapping parts show through each other.
    const auto layers = canvas.ofKind(Kind::beginLayer);
    ASSERT_EQ(layers.size(), 1);
    EXPECT_DOUBLE_EQ(layers[0].alpha, 0.3);
    EXPECT_EQ(canvas.ofKind(Kind::strokeRoundedRect)[0].layerDepth, 1); // the selection card too
    EXPECT_EQ(canvas.text(QStringLiteral("Gone"))->layerDepth, 1);
    // Depth zero shows that the layer does not enclose the neighbouring tile, which keeps its full
    // strength.
    EXPECT_EQ(canvas.text(QStringLiteral("Here"))->layerDepth, 0);
}

TEST_F(TileDrawingTest, BadgesSitAtTheIconsBottomLeftAndThePinAtItsTopRight)
{
    DisplayItem marked = item(QStringLiteral("Tab"));
    marked.mediaActive = true;
    marked.duplicateTab = true;
    marked.pinnedApp = true;
    showGrid({marked}, 0);
    const GridLayout& l = view->layout;
    const double t = l.textScale();
    const QRectF icon = canvas.ofKind(Kind::image)[0].rect;
    const auto duplicate = canvas.symbols(QStringLiteral("square.on.square"));
    ASSERT_EQ(duplicate.size(), 1);
    EXPECT_EQ(duplicate[0].rect, QRectF(icon.left(), icon.bottom() - 12 * t, 12 * t, 12 * t));
    const auto media = canvas.ofKind(Kind::fillOval);
    ASSERT_EQ(media.size(), 1);
    // Badges run from the icon's left edge and share its bottom line. With t = 1 the duplicate
    // mark covers 0 to 12 and, after a gap of 2, the media badge covers 14 to 31.
    EXPECT_EQ(media[0].rect, QRectF(icon.left() + 14 * t, icon.bottom() - 17 * t, 17 * t, 17 * t));
    EXPECT_EQ(media[0].color, Color::of(ColorRole::systemOrange));
    const auto pin = canvas.symbols(QStringLiteral("pin.fill"));
    ASSERT_EQ(pin.size(), 1);
    const double p = 13 * t;
    // The pin overhangs the corner by 0.4 of its size to the right and 0.3 above. With t = 1 its
    // size is 13, so it reaches 5.2 past the icon's right edge and 3.9 above its top.
    EXPECT_EQ(pin[0].rect, QRectF(icon.right() - 0.6 * p, icon.top() - 0.3 * p, p, p));
    // The tint belongs to the glyph: nothing is painted over the tile around it.
    EXPECT_TRUE(inside(Kind::fillRect, pin[0].rect).isEmpty());
}

TEST_F(TileDrawingTest, TextsOnlyWhenSelectedAndBlankGroupLabels)
{
    DisplayItem quiet = item(QStringLiteral("Quiet"));
    quiet.labelOnlyWhenSelected = true;
    DisplayItem blank = item(QStringLiteral("Blank"));
    // A group name of nothing but white space counts as no group: the group row gets no height
    // instead of an empty pill.
    blank.groupLabel = QStringLiteral(" \n");
    showGrid({quiet, blank}, 1);
    EXPECT_FALSE(canvas.text(QStringLiteral("Quiet")));
    ASSERT_TRUE(canvas.text(QStringLiteral("Blank")));
    EXPECT_EQ(view->layout.groupHeight, 0);
    // Selection is the only thing that changes here, and it alone brings the text of the quiet
    // entry back.
    view->selected = 0;
    redraw();
    EXPECT_TRUE(canvas.text(QStringLiteral("Quiet")));
}

TEST_F(TileDrawingTest, TabPreviewChipsHugTheIconsBottomRight)
{
    struct Case {
        int previews;
        int overflow;
    };
    for (const Case c : {Case{3, 12}, Case{0, 4}, Case{2, 0}}) {
        DisplayItem browser = item(QStringLiteral("Browser"));
        // The second preview carries no image, which brings in the placeholder symbol checked at
        // the end of the loop.
        for (int i = 0; i < c.previews; ++i)
            browser.tabPreviews.append(i == 1 ? std::nullopt : std::optional<QImage>(icon(Qt::red)));
        browser.tabPreviewOverflow = c.overflow;
        showGrid({browser}, 0);
        const double t = view->layout.textScale();
        const QRectF cell = view->cellRect(0);
        const QRectF iconRect = canvas.ofKind(Kind::image)[0].rect;
        // A chip is a third of the icon's width but at most 15t. With t = 1, an icon 36 wide gives
        // 12, and one 64 wide gives 15 instead of 21.3.
        const double chip = std::min(iconRect.width() / 3, 15 * t);
        const auto chips = inside(Kind::fillRoundedRect, QRectF(iconRect.left(), iconRect.bottom() - chip, cell.width(), chip));
        // The cases expect 3 + 1, 0 + 1 and 2 + 0 chips: an overflow takes one chip whatever its
        // number, and none when it is zero.
        ASSERT_EQ(chips.size(), c.previews + (c.overflow > 0 ? 1 : 0)) << c.previews;
        // The row may pass the icon's right edge by 0.35 of a chip, which is 5.25 for a chip of
        // 15, but has to stop 2t short of the cell's edge. The nearer limit decides.
        EXPECT_NEAR(chips.last().rect.right(), std::min(cell.right() - 2 * t, iconRect.right() + 0.35 * chip), 1e-9);
        EXPECT_EQ(chips.first().rect.top(), iconRect.bottom() - chip);
        if (c.overflow > 0)
            EXPECT_TRUE(canvas.text(QStringLiteral("+%1").arg(c.overflow)));
        if (c.previews > 1)
            EXPECT_EQ(canvas.symbols(QStringLiteral("doc")).size(), 1); // the preview without an icon
    }
}

TEST_F(TileDrawingTest, GroupNamesAreShortenedByCharacters)
{
    const platform::Font font = platform::Font::system(12, platform::FontWeight::semibold);
    const platform::TextSystem& text = platform::TextSystem::shared();
    const QString joined = QStringLiteral("Work Stuff");
    // A line break in the name turns into a space even where there is plenty of room.
    EXPECT_EQ(SwitcherGridView::compactGroupName(QStringLiteral("Work\nStuff"), 1000, font), joined);
    // The limit is inclusive: a name exactly as wide as the room stays whole.
    EXPECT_EQ(SwitcherGridView::compactGroupName(joined, text.width(joined, font), font), joined);
    // Where not even the three dots fit, the result is empty instead of something too wide.
    EXPECT_EQ(SwitcherGridView::compactGroupName(joined, text.width(QStringLiteral("..."), font) - 0.1, font), QString());
    // The dots count towards the width, so room for exactly "Wor..." keeps three letters and cuts
    // inside the word.
    const QString cut = SwitcherGridView::compactGroupName(joined, text.width(QStringLiteral("Wor..."), font), font);
    EXPECT_EQ(cut, QStringLiteral("Wor..."));
}

TEST_F(TileDrawingTest, TheDetailsAreaDescribesTheSelectedEntry)
{
    DisplayItem drill = item(QStringLiteral("Short"));
    drill.detailTitle = QStringLiteral("Never shown: the label fits");
    drill.detailSubtitle = QStringLiteral("3 windows");
    drill.canDrill = true;
    showGrid({drill, item(QString())}, 0);
    // The details area lies 18 in from both sides and 9 above the lower edge, with no scale
    // applied to these margins: a view 600 wide leaves 564.
    const QRectF f(18, view->height() - view->layout.detailHeight() - 9, view->width() - 36, view->layout.detailHeight());
    EXPECT_FALSE(canvas.text(drill.detailTitle));
    // The subtitle and the badge text are joined by a separator and drawn as one text, so they
    // have to be looked up as one string.
    const QString badges = QStringLiteral("3 windows ・ ") + L10n::text(QStringLiteral("Enterで開く"));
    const auto badgeLine = canvas.text(badges);
    ASSERT_TRUE(badgeLine);
    // Without a title the badge line starts 19 below the top of the area and is 17 high, which
    // puts its centre at 27.5.
    EXPECT_NEAR(badgeLine->rect.center().y(), f.top() + 19 + 17.0 / 2, 1);
    EXPECT_EQ(canvas.ofKind(Kind::fillRect).size(), 1); // the separator

    // A long label that the tile cannot show whole puts the detail title above the badge line.
    drill.label = QStringLiteral("A very long window title that needs far more than the two and a half lines of a tile");
    showGrid({drill}, 0);
    ASSERT_TRUE(canvas.text(drill.detailTitle));
    EXPECT_NEAR(canvas.text(drill.detailTitle)->rect.center().y(), f.top() + 10 + 10, 1);

    // Nothing to say: no surface, no separator.
    showGrid({item(QStringLiteral("Plain"))}, 0);
    EXPECT_TRUE(canvas.ofKind(Kind::fillRect).isEmpty());
    // No selection describes nothing rather than an entry before the first.
    showGrid({drill}, -1);
    EXPECT_TRUE(canvas.ofKind(Kind::fillRect).isEmpty());
    EXPECT_FALSE(canvas.text(badges));
}

TEST_F(TileDrawingTest, TheScrollThumbStaysWithinItsTrack)
{
    struct Case {
        double height;
        double contentBottom;
    };
    // The second case has content shorter than the view. The third sets a very small view against
    // very long content, where the thumb's minimum length meets a short track.
    for (const Case c : {Case{400, 1000}, Case{400, 380}, Case{60, 5000}, Case{80, 81}}) {
        view->resize(1000, int(c.height));
        view->items = {item(QStringLiteral("A"))};
        // The layout is filled in by hand, so each case gets its exact content height from a
        // single tile.
        view->layout = GridLayout();
        view->layout.footerVisible = false;
        view->layout.contentHeight = c.contentBottom;
        view->layout.fitsAll = false;
        // The limit depends on the layout and the view's size, so it is read after both are set.
        // Scrolled to the end, the thumb has to touch the end of its track.
        view->tileOffset = view->maxTileOffset();
        redraw();
        // The strip searched is the rightmost 10 units but reaches far above and below the view,
        // so a thumb that left its track would still be found and fail the checks.
        const auto thumbs = inside(Kind::fillRoundedRect, QRectF(view->width() - 10, -10000, 10, 20000));
        if (view->maxTileOffset() <= 0) {
            EXPECT_TRUE(thumbs.isEmpty());
            continue;
        }
        ASSERT_EQ(thumbs.size(), 1) << c.height;
        // The track is the grid's height less 4 at each end, and at least 10: a band of 392 gives
        // 384, and a band of 12 gives 10 instead of 4.
        const double track = std::max(view->gridBottom() - view->layout.headerHeight - 8, 10.0);
        EXPECT_LE(thumbs[0].rect.height(), track);
        // The thumb is at least 18 long unless the track is shorter, in which case it fills the
        // track.
        EXPECT_GE(thumbs[0].rect.height(), std::min(18.0, track));
        EXPECT_NEAR(thumbs[0].rect.bottom(), view->layout.headerHeight + 4 + track, 1e-9);
    }
}

TEST_F(TileDrawingTest, TheEmptyStateNamesWhyNothingIsShown)
{
    view->overflowNotice = QStringLiteral("Only 200 shown");
    showGrid({}, 0);
    EXPECT_TRUE(canvas.text(L10n::text(QStringLiteral("表示できるウィンドウがありません"))));
    EXPECT_TRUE(canvas.text(QStringLiteral("Only 200 shown")));
    // A visible search field changes the reason given: with the same empty list the message speaks
    // of missing matches instead of missing windows.
    view->searchField->show();
    redraw();
    EXPECT_TRUE(canvas.text(L10n::text(QStringLiteral("一致する候補がありません"))));
}

TEST_F(TileDrawingTest, TheNoticeBannerMovesDownForTheHintAndTheSearchField)
{
    struct Case {
        bool hint;
        bool search;
        bool list;
        double top;
    };
    // The offsets add up in the grid: 4 alone, 34 more for the hint and 56 more for the search
    // field, hence 94 with both. In list mode both together give only 42.
    for (const Case c : {Case{false, false, false, 4}, Case{true, false, false, 38}, Case{false, true, false, 60},
                         Case{true, true, false, 94}, Case{true, true, true, 42}}) {
        // A new view for each case keeps the search field and the hint of the previous case from
        // moving the banner.
        view = std::make_unique<SwitcherGridView>();
        view->resize(600, 300);
        view->overflowNotice = QStringLiteral("notice");
        view->navigationHint = c.hint ? QStringLiteral("hint") : QString();
        view->searchField->setHidden(!c.search);
        if (c.list)
            showList({item(QStringLiteral("row"))}, 0);
        else
            showGrid({item(QStringLiteral("tile"))}, 0);
        const auto text = canvas.text(QStringLiteral("notice"));
        ASSERT_TRUE(text);
        // The text starts 3 below the top of the banner, so the first case expects it at 7.
        EXPECT_EQ(text->rect.top(), c.top + 3) << c.top;
        const QString icon = QStringLiteral("info.circle");
        EXPECT_EQ(canvas.symbols(icon).size(), 1);
    }
    // The view still holds the overflow notice of the last case; the confirmation gets its own
    // symbol all the same.
    view->confirmationNotice = QStringLiteral("Quit?");
    redraw();
    EXPECT_EQ(canvas.symbols(QStringLiteral("questionmark.circle")).size(), 1);
}

TEST_F(TileDrawingTest, BlocksDrawTheirBandsAndTitles)
{
    QList<DisplayItem> items;
    for (int i = 0; i < 3; ++i) {
        DisplayItem tab = item(QStringLiteral("Tab %1").arg(i));
        tab.blockApp = QStringLiteral("chrome");
        tab.blockAppTitle = QStringLiteral("Chromium");
        // The first two tabs share a group and the third has none, while all three belong to the
        // same application block.
        tab.blockGroup = i < 2 ? std::optional<QString>(QStringLiteral("g")) : std::nullopt;
        tab.blockGroupTitle = QStringLiteral("Research");
        items.append(tab);
    }
    view->usesCardSurfaces = true;
    showGrid(items, 0);
    ASSERT_TRUE(view->layout.usesBlocks);
    const auto block = canvas.text(QStringLiteral("Chromium"));
    const auto group = canvas.text(QStringLiteral("Research"));
    ASSERT_TRUE(block);
    ASSERT_TRUE(group);
    const double t = view->layout.textScale();
    // Decoration 0 is the application's band and decoration 1 the group's. Their titles start 8t
    // and 5t below the top of their own band, so a change in the order of decorations breaks both
    // checks.
    EXPECT_EQ(block->rect.top(), view->layout.decorations[0].rect.top() + 8 * t);
    EXPECT_EQ(group->rect.top(), view->layout.decorations[1].rect.top() + 5 * t);
    EXPECT_EQ(block->style.lineBreak, platform::LineBreak::truncateTail);
}

TEST_F(TileDrawingTest, DarkAndContrastChangeTheSelectionCard)
{
    // The two options switched on are the dark appearance and the increased contrast.
    display().setOptions({true, true, false, false});
    view->usesCardSurfaces = true;
    showGrid({item(QStringLiteral("A"))}, 0);
    const auto fills = canvas.ofKind(Kind::fillRoundedRect);
    ASSERT_GE(fills.size(), 2);
    // Fills are recorded in painting order. The opaque surface has to come before the translucent
    // selection card, which it would otherwise cover.
    EXPECT_EQ(fills[0].color, Color::of(ColorRole::windowBackground, 1));
    EXPECT_EQ(fills[1].color, Color::white(0.13));
    const auto stroke = canvas.ofKind(Kind::strokeRoundedRect)[0];
    // The accent colour takes the place of the white at 0.65 that the first drawing test finds
    // around a selected tile.
    EXPECT_EQ(stroke.color, Color::of(ColorRole::controlAccent));
    EXPECT_DOUBLE_EQ(stroke.lineWidth, 2 * view->layout.textScale());
}
