/*
 * Drives SwitcherGridView through its pointer, scrolling, details and search entry points and
 * watches the callbacks, offsets and child widgets that result. Most tests lay out a few items
 * with the fixture, change the selection or mode directly and then call the matching update
 * method, because assigning those fields alone does not refresh the widgets. Header and footer
 * matter throughout: the band between them is where cells can be hit, scrolled into view and given
 * a close button.
 */
#include "GridViewFixture.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>

class GridViewTest : public GridViewFixture {
protected:
    // A list of rows in a view too short for all of them.
    void showLongList(int count)
    {
        QList<DisplayItem> rows;
        for (int i = 0; i < count; ++i)
            rows.append(item(QStringLiteral("Row %1").arg(i)));
        // The size has to be set first, since showList computes the layout from it.
        view->resize(400, 300);
        showList(rows, 0);
    }
};

TEST_F(GridViewTest, HitTestingOnlyInsideTheCellBand)
{
    showGrid({item(QStringLiteral("A")), item(QStringLiteral("B"))}, 0);
    const QRectF second = view->cellRect(1);
    EXPECT_EQ(view->hit(second.center()), 1);
    // The lower edge is exclusive: a point exactly on gridBottom already belongs to the details
    // area.
    EXPECT_EQ(view->hit(QPointF(second.center().x(), view->gridBottom())), std::nullopt);
    // Growing the header to one point below the tested position puts that position in the header
    // band, where no cell may be hit.
    view->layout.headerHeight = second.center().y() + 1;
    EXPECT_EQ(view->hit(second.center()), std::nullopt);
}

TEST_F(GridViewTest, ClicksReachTheirCallbacks)
{
    showGrid({item(QStringLiteral("A")), item(QStringLiteral("B"))}, 0);
    QList<int> clicks;
    int background = 0;
    view->onClick = [&](int index) { clicks.append(index); };
    view->onBackgroundClick = [&] { ++background; };
    view->mouseDownAt(view->cellRect(1).center());
    view->mouseDownAt(QPointF(1, 1));                         // header band
    view->mouseDownAt(QPointF(view->width() / 2.0, view->height() - 2.0)); // details area
    EXPECT_EQ(clicks, QList<int>{1});
    // The header and the details area both count as background, which gives two calls next to the
    // single cell click.
    EXPECT_EQ(background, 2);
    view->onBackgroundClick = nullptr;
    view->mouseDownAt(QPointF(1, 1)); // no callback: nothing
}

TEST_F(GridViewTest, HoverArmsOnlyAfterThePointerMovesThreePoints)
{
    showGrid({item(QStringLiteral("A")), item(QStringLiteral("B"))}, 0);
    QList<int> hovered;
    view->onHover = [&](int index) { hovered.append(index); };
    screens().setMouseLocation({500, 500});
    view->resetHover();
    // Arming depends on how far the pointer moved on the screen, not on the position passed to
    // mouseMovedTo. The 2.9 points here stay under the limit.
    screens().setMouseLocation({502.9, 500});
    view->mouseMovedTo(view->cellRect(1).center());
    EXPECT_TRUE(hovered.isEmpty());
    // This is exactly 3 points from the location at the reset, and that is enough.
    screens().setMouseLocation({500, 503});
    view->mouseMovedTo(view->cellRect(1).center());
    view->mouseMovedTo(view->cellRect(1).center());
    // Repeated moves over one cell are reported each time; the view does not filter them.
    EXPECT_EQ(hovered, (QList<int>{1, 1}));
    EXPECT_TRUE(view->hoverArmed);
}

TEST_F(GridViewTest, ScrollingKeepsTheOffsetWithinItsRange)
{
    showLongList(30);
    ASSERT_GT(view->maxTileOffset(), 0);
    // A positive amount scrolls towards the top, where the offset is already 0 and stays there.
    view->scrollBy(50);
    EXPECT_EQ(view->tileOffset, 0);
    // An oversized step down stops where the end of the content meets gridBottom.
    view->scrollBy(-100000);
    EXPECT_EQ(view->tileOffset, view->layout.contentBottom() - view->gridBottom());
    view->selected = 0;
    view->ensureSelectionVisible();
    EXPECT_EQ(view->cellRect(0).top(), view->layout.headerHeight); // scrolled back just far enough
    view->selected = 29;
    view->ensureSelectionVisible();
    EXPECT_EQ(view->cellRect(29).bottom(), view->gridBottom());
    // Without a selection the list returns to its top.
    view->selected = -1;
    view->ensureSelectionVisible();
    EXPECT_EQ(view->tileOffset, 0);

    // A layout that fits never scrolls.
    showGrid({item(QStringLiteral("A"))}, 0);
    view->scrollBy(-100);
    EXPECT_EQ(view->tileOffset, 0);
}

TEST_F(GridViewTest, TheCloseButtonFollowsTheSelectedRow)
{
    showLongList(30);
    int closed = -1;
    view->onClose = [&](int index) { closed = index; };
    view->selected = 2;
    view->updateEditButton();
    const QRectF r = view->cellRect(2);
    EXPECT_FALSE(view->closeButton->isHidden());
    // The button is a square of 24, centred on the row and 10 in from its right edge.
    EXPECT_EQ(view->closeButton->geometry(), QRectF(r.right() - 24 - 10, r.center().y() - 12, 24, 24).toRect());
    view->closeSelectedRow();
    EXPECT_EQ(closed, 2);
    // Half under the details area: hidden.
    view->tileOffset = 0;
    // Dividing the visible height by the row height of 44 and dropping the fraction gives the
    // first row that does not end above gridBottom.
    view->selected = int((view->gridBottom() - view->layout.headerHeight) / 44);
    view->updateEditButton();
    EXPECT_TRUE(view->closeButton->isHidden());
    view->selected = -1;
    view->updateEditButton();
    EXPECT_TRUE(view->closeButton->isHidden());
    // Grid mode never shows it.
    view->isListMode = false;
    view->selected = 0;
    view->updateEditButton();
    EXPECT_TRUE(view->closeButton->isHidden());
}

TEST_F(GridViewTest, TheDetailsTextKeepsItsScrollPositionForTheSameContents)
{
    view->resize(800, 700);
    DisplayItem first = item(QStringLiteral("A"));
    for (int i = 0; i < 40; ++i)
        first.contents += QStringLiteral("line %1\n").arg(i);
    first.contents += QStringLiteral("グループ：end");
    DisplayItem second = item(QStringLiteral("B"));
    second.contents = QStringLiteral("other");
    view->items = {first, second};
    view->selected = 0;
    view->layout = GridLayout::compute(2, QSizeF(800, 700), 0, view->items, 0, 122, true);
    view->updateDetails();
    EXPECT_FALSE(view->contentsText->isHidden());
    // The text starts 2 points below the 52 that the fixed part of the details area takes.
    EXPECT_EQ(view->contentsText->geometry().top(), int(view->gridBottom() + 52 + 2));
    // A scroll bar clamps its value to its range, so the range is widened first to make sure that
    // 40 is accepted.
    view->contentsText->verticalScrollBar()->setMaximum(1000);
    view->contentsText->verticalScrollBar()->setValue(40);
    view->updateDetails();
    EXPECT_EQ(view->contentsText->verticalScrollBar()->value(), 40);
    view->selected = 1;
    view->updateDetails();
    // Different contents start at the top again; the position is kept just while the text stays
    // the same.
    EXPECT_EQ(view->contentsText->verticalScrollBar()->value(), 0);
    EXPECT_EQ(view->contentsText->toPlainText(), QStringLiteral("other\n"));
    view->selected = -1;
    view->updateDetails();
    EXPECT_TRUE(view->contentsText->isHidden());
}

TEST_F(GridViewTest, TheBackButtonShowsForANavigationHintInGridModeOnly)
{
    int backs = 0;
    view->onBack = [&] { ++backs; };
    view->navigationHint = QStringLiteral("hint");
    view->updateDetails();
    EXPECT_FALSE(view->backButton->isHidden());
    EXPECT_EQ(view->backButton->geometry(), QRect(20, 6, 65, 24));
    view->back();
    EXPECT_EQ(backs, 1);
    view->isListMode = true;
    view->updateDetails();
    EXPECT_TRUE(view->backButton->isHidden());
}

TEST_F(GridViewTest, SearchEditsAndCommandsGoToTheOwner)
{
    QStringList changes;
    QStringList commands;
    view->searchChanged = [&](const QString& text) { changes.append(text); };
    view->searchCommand = [&](const QString& selector) {
        commands.append(selector);
        return selector == QStringLiteral("moveDown:");
    };
    view->searchField->show();
    view->searchField->insertTyped(QStringLiteral("ab"));
    EXPECT_EQ(changes, QStringList{QStringLiteral("ab")});
    EXPECT_TRUE(view->doCommand(QStringLiteral("moveDown:")));
    // The owner's answer is passed back, so a refused command returns false although it was
    // delivered.
    EXPECT_FALSE(view->doCommand(QStringLiteral("insertTab:")));
    EXPECT_EQ(commands, (QStringList{QStringLiteral("moveDown:"), QStringLiteral("insertTab:")}));
    // While an input method composes, the editor performs the command itself.
    QInputMethodEvent composing(QStringLiteral("に"), {});
    QApplication::sendEvent(view->searchField, &composing);
    EXPECT_FALSE(view->doCommand(QStringLiteral("moveDown:")));
    // The count is still 2, which shows that the command was not offered to the owner during
    // composition.
    EXPECT_EQ(commands.size(), 2);
    view->searchCommand = nullptr;
    QInputMethodEvent committed(QString(), {});
    // An event with no composing text ends the composition. The refusal below therefore comes from
    // the missing callback and not from the input method.
    QApplication::sendEvent(view->searchField, &committed);
    EXPECT_FALSE(view->doCommand(QStringLiteral("moveDown:")));
}
