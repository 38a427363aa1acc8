/*
 * Checks where the switcher panels appear, what they lay out, and how they react to focus,
 * announcements and a compositor that comes and goes. The tests set up simulated screens, display
 * settings and an announcer, call present(), then read the frame, the grid view and the window.
 * Panel frames count y upwards, so bottom() of a QRectF is its upper edge on the screen and top()
 * its lower edge, while window geometry counts y downwards. Changes to the grid view's notices or
 * to the compositor are followed by another present() before their effect on a shown panel is
 * checked.
 */
#include "support/PresentationTest.h"

#include "platform/sim/SimPanelFocus.h"

#include "presentation/GlassTheme.h"
#include "presentation/QuitConfirmationCard.h"
#include "presentation/SwitcherGridView.h"
#include "presentation/SwitcherPanel.h"
#include "presentation/SwitcherSearchField.h"
#include "presentation/SwitcherWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

class SwitcherPanelTest : public PresentationTest {
protected:
    static QList<DisplayItem> items(int count)
    {
        QList<DisplayItem> result;
        for (int i = 0; i < count; ++i) {
            DisplayItem item;
            item.label = QStringLiteral("Item %1").arg(i);
            item.icon = QImage(4, 4, QImage::Format_ARGB32);
            result.append(item);
        }
        return result;
    }

    // Makes one screen whose frame reaches 25 points above the visible part, and puts the mouse in
    // the middle of it. A visible height of 1000 gives a screen 1025 high, which is the number
    // needed when converting to window coordinates.
    void useScreen(const QRectF& visible)
    {
        screens().setScreens({{QRectF(0, 0, visible.width(), visible.bottom() + 25), visible}});
        screens().setMouseLocation(visible.center());
    }
};

TEST_F(SwitcherPanelTest, ATopStripHangsBelowTheTopOfTheScreenWithTheMouse)
{
    useScreen(QRectF(0, 0, 1600, 1000));
    SwitcherPanel grid(false);
    grid.footerVisible = false;
    grid.present(items(8), 0, std::nullopt, true);
    const QRectF frame = grid.frame();
    EXPECT_LE(frame.height(), 356);
    // bottom() is the upper edge here, so the strip starts 70 points below the top of the visible
    // frame, at 930.
    EXPECT_EQ(frame.bottom(), 1000 - 70);
    EXPECT_EQ(frame.center().x(), 800);
    EXPECT_TRUE(grid.isVisible());
    EXPECT_EQ(grid.gridView->selected, 0);
    EXPECT_EQ(grid.gridView->size(), frame.size().toSize());
    // The window is placed in the windowing system's coordinates, y down.
    EXPECT_EQ(grid.window()->geometry().top(), int(1025 - frame.bottom()));
    // The search field sits in the header band.
    EXPECT_EQ(grid.gridView->searchField->geometry().top(), 12);
}

TEST_F(SwitcherPanelTest, TheScreenUnderTheMouseIsChosen)
{
    const platform::Screen left{QRectF(0, 0, 1000, 800), QRectF(0, 0, 1000, 775)};
    const platform::Screen right{QRectF(1000, 0, 1200, 900), QRectF(1000, 0, 1200, 900)};
    screens().setScreens({left, right});
    // A y of 900 equals the upper edge of the right screen and still counts as inside. The lower
    // edge is the other way round: y 0 belongs to neither screen, so the first one in the list is
    // returned.
    screens().setMouseLocation({1500, 900}); // the top edge belongs to the screen
    EXPECT_EQ(SwitcherPanel::screenWithMouse(), right);
    screens().setMouseLocation({1500, 0});
    EXPECT_EQ(SwitcherPanel::screenWithMouse(), left); // outside both: the main screen
}

TEST_F(SwitcherPanelTest, ThePeekListGoesBelowUnlessAboveHasMuchMoreRoom)
{
    struct Case {
        double below;
        double above;
        bool placedBelow;
    };
    useScreen(QRectF(0, 0, 1440, 875));
    // The cases surround the rule. 120 below loses to 300 above, but 130 below is enough even
    // against 600 above, and equal room goes below.
    for (const Case c : {Case{128, 100, true}, Case{120, 300, false}, Case{130, 600, true}, Case{20, 20, true}}) {
        SwitcherPanel list(true);
        list.prefersWideList = true;
        // Built backwards from the wanted room, with 12 points kept on each side. For 128 below
        // and 100 above the anchor runs from 140 to 763, which leaves 875 - 763 = 112 above it, or
        // 100 + 12.
        const QRectF anchor(300, c.below + 12, 800, 875 - 12 - c.above - (c.below + 12));
        list.present(items(12), 0, anchor, false);
        const QRectF frame = list.frame();
        if (c.placedBelow)
            EXPECT_LE(frame.bottom(), std::max(anchor.top() - 6, frame.height())) << c.below;
        else
            EXPECT_EQ(frame.top(), anchor.bottom() + 6) << c.below;
        // The list shrinks to fit the room, but not below 100 points unless its whole content is
        // shorter than that.
        EXPECT_GE(frame.height(), std::min(100.0, list.gridView->layout.size().height()));
        // Never outside the visible frame.
        EXPECT_GE(frame.top(), 0) << c.below;
        EXPECT_LE(frame.bottom(), 875) << c.below;
    }
}

TEST_F(SwitcherPanelTest, APeekListNearTheRightEdgeIsPulledInside)
{
    useScreen(QRectF(0, 0, 1440, 875));
    SwitcherPanel list(true);
    list.prefersWideList = true;
    list.present(items(3), 0, QRectF(1400, 500, 100, 100), false);
    // The anchor starts at 1400 and reaches past the screen edge at 1440, so the list is moved
    // left until it ends 8 points inside, at 1432.
    EXPECT_EQ(list.frame().right(), 1440 - 8);
    // top() is the lower edge, so this puts the upper edge at 494, 6 points under the anchor.
    EXPECT_EQ(list.frame().top(), 500 - list.frame().height() - 6);
}

TEST_F(SwitcherPanelTest, SectionGapsFollowTheSwitch)
{
    useScreen(QRectF(0, 0, 1440, 875));
    QList<DisplayItem> rows = items(3);
    // A role that differs from the row before starts a new section, and that is where the gap
    // goes.
    rows[2].listRole = 1;
    SwitcherPanel list(true);
    list.prefersWideList = true;
    list.gridView->overflowNotice = QStringLiteral("Only the first 200");
    list.present(rows, 0, QRectF(300, 500, 800, 100), false);
    // Rows are 44 apart, and the section gap adds 12, which makes 56 between the second and the
    // third row.
    EXPECT_EQ(list.gridView->layout.cells[2].top() - list.gridView->layout.cells[1].top(), 44 + 12);
    // The overflow notice adds 44 to the header, giving 82. The first row moves down by the same
    // 44, to 86, so it stays 4 points below the header.
    EXPECT_EQ(list.gridView->layout.headerHeight, 38 + 44);
    EXPECT_EQ(list.gridView->layout.cells[0].top(), 42 + 44);
    // The switch is read when the list is laid out, so the rows are presented again before the
    // distance is checked.
    list.listSectionGaps = false;
    list.present(rows, 0, QRectF(300, 500, 800, 100), false);
    EXPECT_EQ(list.gridView->layout.cells[2].top() - list.gridView->layout.cells[1].top(), 44);
}

TEST_F(SwitcherPanelTest, TheQuitCardShowsWhileAConfirmationIsPending)
{
    useScreen(QRectF(0, 0, 1440, 875));
    SwitcherPanel grid(false);
    grid.gridView->confirmationNotice = QStringLiteral("Quit Mail?");
    grid.present(items(3), 1, std::nullopt, true);
    EXPECT_FALSE(grid.quitCard->isHidden());
    EXPECT_EQ(grid.quitCard->title(), QStringLiteral("Quit Mail?"));
    QWidget* quitWindow = grid.quitCard->window();
    EXPECT_TRUE(quitWindow->isVisible());
    // The panel's frame counts y upwards and the card's geometry downwards, so the frame is
    // converted before the centres are compared.
    const QRectF panel = screens().toWindowSystem(grid.frame());
    EXPECT_EQ(quitWindow->geometry().center(), panel.toRect().center());
    // The card follows the notice: once the text is empty, the next present() hides the card
    // although the panel stays open.
    grid.gridView->confirmationNotice.clear();
    grid.present(items(3), 1, std::nullopt, true);
    EXPECT_FALSE(quitWindow->isVisible());
    grid.dismiss();
    EXPECT_FALSE(grid.isVisible());
}

TEST_F(SwitcherPanelTest, PatchesChangeOnlyItemsInsideTheList)
{
    SwitcherPanel grid(false);
    grid.present(items(2), 0, std::nullopt, true);
    grid.updateLabel(QStringLiteral("Renamed"), 1);
    EXPECT_EQ(grid.gridView->items[1].label, QStringLiteral("Renamed"));
    EXPECT_EQ(grid.gridView->items[1].detailTitle, QStringLiteral("Renamed"));
    // A marker that a real update would overwrite. It survives the next call, which shows that an
    // unchanged label returns before touching the title.
    grid.gridView->items[1].detailTitle = QStringLiteral("kept");
    grid.updateLabel(QStringLiteral("Renamed"), 1); // same label: nothing
    EXPECT_EQ(grid.gridView->items[1].detailTitle, QStringLiteral("kept"));
    // With two items, 2 is one past the end and -1 lies before the start. Both are ignored, as are
    // the indexes 5 and 9 further down.
    grid.updateLabel(QStringLiteral("x"), 2);
    grid.updateLabel(QStringLiteral("x"), -1);
    QImage red(2, 2, QImage::Format_ARGB32);
    red.fill(Qt::red);
    grid.updateIcon(red, red, 0);
    EXPECT_EQ(grid.gridView->items[0].icon, red);
    EXPECT_EQ(grid.gridView->items[0].listFavicon, red);
    grid.updateIcon(red, std::nullopt, 5);
    // The 7 is the overflow count and the 1 is the item's index.
    grid.updateTabPreviews({std::nullopt, red}, 7, 1);
    EXPECT_EQ(grid.gridView->items[1].tabPreviews.size(), 2);
    EXPECT_EQ(grid.gridView->items[1].tabPreviewOverflow, 7);
    grid.updateTabPreviews({}, 1, 9);
    EXPECT_EQ(grid.gridView->items.size(), 2);
}

TEST_F(SwitcherPanelTest, OpeningAnnouncesOnceAndMovesAnnounceAfterwards)
{
    display().setOptions({false, false, false, true});
    SwitcherPanel grid(false);
    grid.present(items(3), 0, std::nullopt, true);
    ASSERT_EQ(announcer().announcements().size(), 1);
    // The opening text begins with the view's label and may go on after it, which is why only the
    // start is compared.
    EXPECT_TRUE(announcer().announcements()[0].text.startsWith(grid.gridView->accessibilityLabel()));
    // The total goes from 1 to 2 across these two calls. The first has a text that differs from
    // the opening one, and the second repeats it and stays silent.
    grid.present(items(3), 0, std::nullopt, true); // visible: a move with a new text
    grid.present(items(3), 0, std::nullopt, true); // same again: nothing
    EXPECT_EQ(announcer().announcements().size(), 2);
    grid.setSelected(2);
    EXPECT_EQ(announcer().announcements().size(), 3);
    EXPECT_EQ(grid.gridView->selected, 2);
}

TEST_F(SwitcherPanelTest, TabsOfAnItemReserveTabRowsInTheFooter)
{
    useScreen(QRectF(0, 0, 1440, 875));
    QList<DisplayItem> withTabs = items(2);
    for (int i = 0; i < 7; ++i)
        withTabs[1].tabs.append({QStringLiteral("t%1").arg(i), false, i == 0});
    SwitcherPanel grid(false);
    // The tabs belong to item 1, which is also the selected one, so the footer has tabs to list.
    // There are seven, and the rows stay within maxTabRows.
    grid.present(withTabs, 1, std::nullopt, false);
    EXPECT_GT(grid.gridView->layout.tabRows, 0);
    EXPECT_LE(grid.gridView->layout.tabRows, GridLayout::maxTabRows);
    SwitcherPanel plain(false);
    plain.present(items(2), 1, std::nullopt, false);
    EXPECT_EQ(plain.gridView->layout.tabRows, 0);
    // Centred without an anchor: the layout takes the whole room.
    EXPECT_EQ(plain.frame().size(), QSizeF(0.88 * 1440, 0.84 * 875));
}

TEST_F(SwitcherPanelTest, FocusingTheSearchReplaysTheKeyThatStartedIt)
{
    SwitcherPanel grid(false);
    grid.present(items(2), 0, std::nullopt, true);
    QKeyEvent hidden(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, QStringLiteral("m"));
    // Focusing fails while the field is hidden, and the key is not kept: the text after the second
    // call is a single m, not two.
    EXPECT_FALSE(grid.focusSearch(&hidden, {})); // the caller shows the field first
    grid.gridView->searchField->show();
    EXPECT_TRUE(grid.focusSearch(&hidden, {}));
    EXPECT_EQ(grid.gridView->searchField->text(), QStringLiteral("m"));
    // Without a key event the field is only focused and nothing is typed.
    EXPECT_TRUE(grid.focusSearch(nullptr, {}));
    // Clearing hides the field, empties it and gives up its focus in one call.
    grid.clearSearchField();
    EXPECT_TRUE(grid.gridView->searchField->isHidden());
    EXPECT_TRUE(grid.gridView->searchField->text().isEmpty());
    EXPECT_FALSE(grid.gridView->searchField->hasFocus());
}

TEST_F(SwitcherPanelTest, TheSearchBorrowsTheKeyFocusAndHandsItBack)
{
    platform::sim::SimPanelFocus focus;
    platform::PanelFocus::install(&focus);
    SwitcherPanel grid(false);
    grid.present(items(2), 0, std::nullopt, true);
    EXPECT_EQ(focus.panel(), nullptr); // showing takes no focus
    grid.gridView->searchField->show();
    ASSERT_TRUE(grid.focusSearch(nullptr, {}));
    EXPECT_EQ(focus.panel(), grid.window()->windowHandle());
    grid.clearSearchField();
    EXPECT_EQ(focus.panel(), nullptr);

    grid.gridView->searchField->show();
    ASSERT_TRUE(grid.focusSearch(nullptr, {}));
    // Dismissing the panel with the search still open hands the focus back too, without
    // clearSearchField() being called first.
    grid.dismiss();
    EXPECT_EQ(focus.panel(), nullptr);

    // Another window taking the focus tells the search, once; handed back, nothing does.
    int lost = 0;
    grid.present(items(2), 0, std::nullopt, true);
    grid.gridView->searchField->show();
    ASSERT_TRUE(grid.focusSearch(nullptr, [&] { ++lost; }));
    focus.moveAway();
    // The focus is already gone, so the second move does not run the callback again.
    focus.moveAway();
    EXPECT_EQ(lost, 1);
    grid.gridView->searchField->show();
    ASSERT_TRUE(grid.focusSearch(nullptr, [&] { ++lost; }));
    // Handing the focus back ends the search's interest in it, so the move that follows leaves the
    // count at 1.
    grid.clearSearchField();
    focus.moveAway();
    EXPECT_EQ(lost, 1);

    // A window system that refuses the focus leaves the search unfocused.
    focus.setRefused(true);
    grid.present(items(2), 0, std::nullopt, true);
    grid.gridView->searchField->show();
    EXPECT_FALSE(grid.focusSearch(nullptr, {}));
    EXPECT_FALSE(grid.gridView->searchField->hasFocus());
    // The installed object is a local of this test, so it is taken out again before it goes out of
    // scope.
    platform::PanelFocus::install(nullptr);
}

TEST_F(SwitcherPanelTest, ATranslucentPanelIsCutToShapeWhileNoCompositorBlendsIt)
{
    SwitcherPanel grid(false);
    ASSERT_TRUE(grid.window()->testAttribute(Qt::WA_TranslucentBackground));
    grid.present(items(2), 0, std::nullopt, true);
    // An empty mask means the window is not clipped. A compositor blends the corners, and without
    // one the window has to be cut to the panel's outline instead.
    EXPECT_TRUE(grid.window()->mask().isEmpty());
    display().setCompositor(false);
    grid.present(items(2), 0, std::nullopt, true);
    EXPECT_FALSE(grid.window()->mask().isEmpty());
    display().setCompositor(true);
    grid.present(items(2), 0, std::nullopt, true);
    EXPECT_TRUE(grid.window()->mask().isEmpty());
}

TEST_F(SwitcherPanelTest, OnlyTheListCastsAShadowAndOnlyWhereItCanBeBlended)
{
    useScreen(QRectF(0, 0, 1440, 875));
    SwitcherPanel grid(false);
    SwitcherPanel list(true);
    for (const bool compositor : {true, false}) {
        SCOPED_TRACE(compositor);
        display().setCompositor(compositor);
        grid.present(items(3), 0, std::nullopt, true);
        list.present(items(3), 0, grid.frame(), false);
        EXPECT_EQ(grid.window()->shadowReach(), 0);
        EXPECT_EQ(list.window()->shadowReach() > 0, compositor);
        for (SwitcherPanel* panel : {&grid, &list}) {
            // With a reach of 20, a frame of 400 by 300 would need a window of 440 by 340 with the
            // grid view at (20, 20). Without a shadow the window and the frame are the same size.
            const int reach = panel->window()->shadowReach();
            // The window grows around the panel's frame, which stays where the layout put it.
            EXPECT_EQ(panel->window()->size(), panel->frame().size().toSize() + QSize(2 * reach, 2 * reach));
            EXPECT_EQ(panel->gridView->mapTo(panel->window(), QPoint()), QPoint(reach, reach));
            EXPECT_EQ(panel->gridView->size(), panel->frame().size().toSize());
        }
        // Both panels are hidden before the next round, because a shown panel keeps its window as
        // it is when the compositor changes.
        grid.dismiss();
        list.dismiss();
    }
}

TEST_F(SwitcherPanelTest, AHiddenPanelIsMadeAnewWhenACompositorStartsOrEnds)
{
    display().setCompositor(false);
    SwitcherPanel grid(false);
    EXPECT_FALSE(grid.window()->testAttribute(Qt::WA_TranslucentBackground));
    display().setCompositor(true);
    EXPECT_TRUE(grid.window()->testAttribute(Qt::WA_TranslucentBackground));
    ASSERT_TRUE(grid.window()->windowHandle());
    // The native window's format is settled when it is created, so the widget attribute alone
    // would not add an alpha channel later. This is why the window has to be made anew.
    EXPECT_TRUE(grid.window()->windowHandle()->requestedFormat().hasAlpha());

    // While shown it stays as it is, and catches up once hidden.
    grid.present(items(2), 0, std::nullopt, true);
    display().setCompositor(false);
    // The old window stays while the panel is on the screen, and dismiss() is the point where the
    // missed change is made up for.
    EXPECT_TRUE(grid.window()->testAttribute(Qt::WA_TranslucentBackground));
    grid.dismiss();
    EXPECT_FALSE(grid.window()->testAttribute(Qt::WA_TranslucentBackground));
    display().setCompositor(true);
    grid.present(items(2), 0, std::nullopt, true);
    EXPECT_TRUE(grid.isVisible());
    EXPECT_EQ(grid.gridView->size(), grid.frame().size().toSize());
}

TEST_F(SwitcherPanelTest, TheQuitCardFollowsTheCompositorLikeThePanel)
{
    useScreen(QRectF(0, 0, 1440, 875));
    SwitcherPanel grid(false);
    grid.gridView->confirmationNotice = QStringLiteral("Quit Mail?");
    grid.present(items(2), 0, std::nullopt, true);
    // This pointer is used through all the changes below, so the widget has to stay the same while
    // the native window under it is replaced.
    QWidget* quitWindow = grid.quitCard->window();
    ASSERT_NE(quitWindow, grid.window());
    EXPECT_TRUE(quitWindow->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(quitWindow->mask().isEmpty());

    // A compositor that ends while the card shows leaves it translucent, cut to shape.
    display().setCompositor(false);
    grid.present(items(2), 0, std::nullopt, true);
    EXPECT_TRUE(quitWindow->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(quitWindow->mask().isEmpty());
    grid.dismiss();

    // Hidden, it is made anew for whatever compositor there is now.
    for (const bool compositor : {true, false, true}) {
        SCOPED_TRACE(compositor);
        display().setCompositor(compositor);
        EXPECT_EQ(quitWindow->testAttribute(Qt::WA_TranslucentBackground), compositor);
        ASSERT_TRUE(quitWindow->windowHandle());
        EXPECT_EQ(quitWindow->windowHandle()->requestedFormat().hasAlpha(), compositor);
        grid.present(items(2), 0, std::nullopt, true);
        EXPECT_TRUE(quitWindow->isVisible());
        // Either the window is translucent and unclipped or it is opaque and cut to shape, so the
        // mask is empty exactly when there is a compositor.
        EXPECT_EQ(quitWindow->mask().isEmpty(), compositor);
        // The card casts its shadow inside its window where it can be blended.
        const int reach = static_cast<SwitcherWindow*>(quitWindow)->shadowReach();
        EXPECT_EQ(reach > 0, compositor);
        // The card keeps its fixed size, and the window grows by the shadow's reach on every side.
        EXPECT_EQ(grid.quitCard->geometry(), QRect(QPoint(reach, reach), QuitConfirmationCard::size));
        EXPECT_EQ(quitWindow->size(), QuitConfirmationCard::size + QSize(2 * reach, 2 * reach));
        grid.dismiss();
    }
}

// Pins down how the list and the grid differ, with corner radius 16 against 30 and card surfaces
// only in the grid, and that the glass surface wraps the grid view with the same radius.
TEST_F(SwitcherPanelTest, ThePanelIsAGlassSurfaceAroundItsGridView)
{
    SwitcherPanel list(true);
    EXPECT_TRUE(list.gridView->isListMode);
    EXPECT_FALSE(list.gridView->usesCardSurfaces);
    EXPECT_EQ(list.gridView->cornerRadius, 16);
    SwitcherPanel grid(false);
    EXPECT_EQ(grid.gridView->cornerRadius, 30);
    EXPECT_TRUE(grid.gridView->usesCardSurfaces);
    auto* surface = dynamic_cast<GlassSurface*>(grid.window()->findChild<GlassSurface*>());
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->body(), grid.gridView);
    EXPECT_EQ(surface->radius(), 30);
    EXPECT_TRUE(grid.window()->windowFlags() & Qt::WindowStaysOnTopHint);
    // Showing the panel must not take the focus from the application in use. This attribute and
    // the flag below see to that, and the search has to ask for the focus separately.
    EXPECT_TRUE(grid.window()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(grid.window()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(grid.window()->searchField, grid.gridView->searchField);
}
