/*
 * Checks what the view draws in list mode and how it draws the browser tab rows, by reading back
 * recorded texts, symbols and shapes. Row positions are compared with view->cellRect, so the tests
 * depend on offsets within a row rather than on absolute coordinates. Whether the search field is
 * shown changes much of the list: heading, trailing text, application names, emphasis and footer
 * hint. The tab row tests skip the full drawing and call drawTabs with a layout that holds little
 * more than a row count and a width.
 */
#include "GridViewFixture.h"

#include "windows/L10n.h"

using platform::Color;
using platform::ColorRole;
using platform::FontWeight;

class ListDrawingTest : public GridViewFixture {};

TEST_F(ListDrawingTest, HeadingCountAndRowsWithTheSearchFieldHidden)
{
    DisplayItem row = item(QStringLiteral("Window"));
    row.listTrailing = QStringLiteral("12:04");
    row.appLabel = QStringLiteral("Editor");
    showList({row, item(QStringLiteral("Second"))}, 0);
    EXPECT_TRUE(canvas.text(L10n::text(QStringLiteral("タブ"))));
    EXPECT_TRUE(canvas.text(QStringLiteral("2")));
    EXPECT_TRUE(canvas.text(QStringLiteral("12:04")));
    EXPECT_FALSE(canvas.text(QStringLiteral("Editor"))); // only while searching
    const QRectF cell = view->cellRect(0);
    const auto label = canvas.text(QStringLiteral("Window"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->rect.top(), cell.center().y() - 9);
    const double trailing = canvas.text(QStringLiteral("12:04"))->rect.width();
    // The label gives up a fixed 86 of the row, and also the measured trailing text with a gap of
    // 14 before it.
    EXPECT_EQ(label->rect.width(), cell.width() - 86 - (14 + trailing));
    EXPECT_TRUE(canvas.text(L10n::text(QStringLiteral("↑↓ 選択    ·    Enterで開く    ·    ⌫ 戻る"))));
    // The selection fill, inset 4s and 2s.
    const auto fills = inside(Kind::fillRoundedRect, cell);
    ASSERT_FALSE(fills.isEmpty());
    EXPECT_EQ(fills[0].rect, cell.adjusted(4, 2, -4, -2));
    EXPECT_EQ(fills[0].color, Color::of(ColorRole::controlAccent, 0.1));
}

TEST_F(ListDrawingTest, WhileSearchingApplicationNamesShowAndTheHeadingGoes)
{
    DisplayItem row = item(QStringLiteral("Window"));
    row.appLabel = QStringLiteral("Editor");
    row.listTrailing = QStringLiteral("12:04");
    // The field has to be visible before the list is drawn, because its visibility is what puts
    // the drawing into search mode.
    view->searchField->show();
    showList({row}, 0);
    EXPECT_FALSE(canvas.text(L10n::text(QStringLiteral("タブ"))));
    EXPECT_FALSE(canvas.text(QStringLiteral("12:04")));
    const QRectF cell = view->cellRect(0);
    const auto label = canvas.text(QStringLiteral("Window"));
    const auto app = canvas.text(QStringLiteral("Editor"));
    ASSERT_TRUE(label && app);
    // With two lines the label moves up from 9 to 16 above the row's centre, and the application
    // name follows 18 lower.
    EXPECT_EQ(label->rect.top(), cell.center().y() - 16);
    EXPECT_EQ(app->rect.top(), label->rect.top() + 18);
    EXPECT_TRUE(canvas.text(L10n::text(QStringLiteral("↑↓ 選択    ·    Enterで開く    ·    Escで検索を閉じる"))));
}

TEST_F(ListDrawingTest, IndentRolesAndMarks)
{
    DisplayItem section = item(QStringLiteral("Section"));
    section.listRole = 1;
    DisplayItem child = item(QStringLiteral("Child"));
    child.indent = 2;
    child.canDrill = true;
    child.duplicateTab = true;
    child.listSymbol = QStringLiteral("number");
    DisplayItem accent = item(QStringLiteral("Accent"));
    accent.listRole = 2;
    DisplayItem favicon = item(QStringLiteral("Site"));
    favicon.listFavicon = icon(Qt::green);
    favicon.listSymbol = QStringLiteral("no.such.symbol");
    // No row is selected, so the colours checked below come from the roles and not from a
    // selection.
    showList({section, child, accent, favicon}, -1);

    EXPECT_EQ(canvas.text(QStringLiteral("Section"))->style.font.weight, FontWeight::semibold);
    EXPECT_EQ(canvas.text(QStringLiteral("Child"))->style.font.weight, FontWeight::regular);
    EXPECT_EQ(canvas.text(QStringLiteral("Accent"))->color, Color::of(ColorRole::controlAccent));
    // Text starts 44 into the row and each indent level adds 18, so level 2 gives 36.
    EXPECT_EQ(canvas.text(QStringLiteral("Child"))->rect.left(), view->cellRect(1).left() + 44 + 36);
    EXPECT_TRUE(canvas.text(L10n::text(QStringLiteral("↑↓ 選択    ·    ←→ アプリ    ·    Enterで切り替え"))));
    // The chevron wins over the duplicate mark.
    EXPECT_EQ(canvas.symbols(QStringLiteral("chevron.right")).size(), 1);
    EXPECT_TRUE(canvas.symbols(QStringLiteral("square.on.square")).isEmpty());
    const auto symbol = canvas.symbols(QStringLiteral("number"));
    ASSERT_EQ(symbol.size(), 1);
    // The symbol is centred in a slot 24 wide that starts 10 into the row and moves with the same
    // indent.
    EXPECT_NEAR(symbol[0].rect.center().x(), view->cellRect(1).left() + 10 + 36 + 12, 1e-9);
    // An unknown symbol falls back to the favicon.
    const auto favicons = inside(Kind::image, view->cellRect(3));
    ASSERT_EQ(favicons.size(), 1);
    EXPECT_EQ(favicons[0].rect.size(), QSizeF(16, 16));

    // While searching only role 2 stays emphasised.
    view->searchField->show();
    redraw();
    EXPECT_EQ(canvas.text(QStringLiteral("Section"))->style.font.weight, FontWeight::regular);
    EXPECT_EQ(canvas.text(QStringLiteral("Accent"))->style.font.weight, FontWeight::semibold);
}

TEST_F(ListDrawingTest, TrailingTextTakesAtMostFortyPercent)
{
    DisplayItem row = item(QStringLiteral("Row"));
    // 200 digits are far wider than the row's share, so the limit is what sets the width.
    row.listTrailing = QString(200, QLatin1Char('9'));
    showList({row}, 0);
    EXPECT_DOUBLE_EQ(canvas.text(row.listTrailing)->rect.width(), 0.4 * view->cellRect(0).width());
}

TEST_F(ListDrawingTest, ASmallListShowsTheSelectedLabelInTheFooter)
{
    QList<DisplayItem> rows;
    for (int i = 0; i < 60; ++i)
        rows.append(item(QStringLiteral("Row %1").arg(i)));
    view->isListMode = true;
    view->items = rows;
    view->selected = 7;
    view->layout = GridLayout::list(60, QSizeF(300, 300), false);
    // The footer shows the selected label once rows get too small to read well, so the test first
    // makes sure that the scale is below 0.65.
    ASSERT_LT(view->layout.scale, 0.65);
    redraw();
    // The footer text is the last text drawn, which is how it is told from the row with the same
    // label.
    const auto footer = canvas.ofKind(Kind::text).last();
    EXPECT_EQ(footer.text, QStringLiteral("Row 7"));
    // The footer font does not shrink with the list.
    EXPECT_EQ(footer.style.font.size, 13);
    // Without a selection there is no label to show, and the ordinary hint returns at the same
    // size.
    view->selected = -1;
    redraw();
    EXPECT_EQ(canvas.ofKind(Kind::text).last().style.font.size, 13);
    EXPECT_EQ(canvas.ofKind(Kind::text).last().text, L10n::text(QStringLiteral("↑↓ 選択    ·    Enterで開く    ·    ⌫ 戻る")));
}

TEST_F(ListDrawingTest, ADisabledRowLooksLikeAnyOther)
{
    DisplayItem row = item(QStringLiteral("Row"));
    row.isDisabled = true;
    showList({row}, 0);
    EXPECT_TRUE(canvas.ofKind(Kind::beginLayer).isEmpty());
}

class TabRowsTest : public GridViewFixture {
protected:
    // Both positions count from 0 while the titles count from 1, so active = 4 marks "tab 5". With
    // -1 no tab is marked.
    QList<BrowserTab> tabs(int count, int active = -1, int pinned = -1)
    {
        QList<BrowserTab> result;
        for (int i = 0; i < count; ++i)
            result.append({QStringLiteral("tab %1").arg(i + 1), i == pinned, i == active});
        return result;
    }

    // Replaces the whole layout, draws nothing but the tab rows and returns the texts in drawing
    // order.
    QStringList drawn(const QList<BrowserTab>& list, int rows, double width)
    {
        view->layout = GridLayout();
        view->layout.tabRows = rows;
        view->layout.containerWidth = width;
        view->resize(int(width), 400);
        canvas.clear();
        view->drawTabs(canvas, list, QRectF(10, 20, width - 52, rows * 18));
        return canvas.texts();
    }
};

TEST_F(TabRowsTest, CutTabsKeepTheActiveTabAndCountTheRest)
{
    // width 836 → two columns of tab rows.
    EXPECT_EQ(drawn(tabs(6, 4), 2, 836),
              (QStringList{QStringLiteral("tab 1"), QStringLiteral("tab 2"), QStringLiteral("tab 5"),
                           L10n::text(QStringLiteral("ほか%1$@タブ"), QStringLiteral("3"))}));
    const auto dot = canvas.ofKind(Kind::fillOval);
    ASSERT_EQ(dot.size(), 1);
    EXPECT_EQ(dot[0].rect.width(), 5);
    // Column by column: tabs 1 and 2 fill the first column.
    EXPECT_EQ(canvas.text(QStringLiteral("tab 1"))->rect.left(), canvas.text(QStringLiteral("tab 2"))->rect.left());
    EXPECT_LT(canvas.text(QStringLiteral("tab 1"))->rect.top(), canvas.text(QStringLiteral("tab 2"))->rect.top());
}

TEST_F(TabRowsTest, RoomForOneEntryShowsTheActiveTab)
{
    // A single place has no room for a count as well. It goes to the active tab, or to the first
    // one if none is active.
    EXPECT_EQ(drawn(tabs(3, 2), 1, 400), QStringList{QStringLiteral("tab 3")});
    EXPECT_EQ(drawn(tabs(3), 1, 400), QStringList{QStringLiteral("tab 1")});
}

TEST_F(TabRowsTest, UsedColumnsAreCentredAndMarksFollowTheTabState)
{
    // width 1300 → three columns; three entries in two rows use two of them.
    const QStringList texts = drawn(tabs(3, 0, 1), 2, 1300);
    EXPECT_EQ(texts.size(), 3);
    const QRectF r(10, 20, 1300 - 52, 36);
    const double cw = r.width() / 3;
    // A column is 1248 / 3 = 416 wide and the two used ones take 832. Half of the remaining 416
    // goes to the left, so the text starts at 10 + 208 + 16 = 234.
    EXPECT_DOUBLE_EQ(canvas.text(QStringLiteral("tab 1"))->rect.left(), r.left() + (r.width() - 2 * cw) / 2 + 16);
    EXPECT_EQ(canvas.text(QStringLiteral("tab 1"))->style.font.weight, FontWeight::semibold);
    const auto pin = canvas.symbols(QStringLiteral("pin.fill"));
    ASSERT_EQ(pin.size(), 1);
    EXPECT_DOUBLE_EQ(pin[0].fraction, 0.55);
    // A tab without a title is drawn with a placeholder text instead of an empty entry.
    EXPECT_EQ(drawn({{QString(), false, false}}, 1, 400), QStringList{L10n::text(QStringLiteral("（無題）"))});
}
