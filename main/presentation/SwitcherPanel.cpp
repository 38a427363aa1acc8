/*
 * Sizes, places and shows the switcher window and the quit card above it. present picks the grid
 * or the list path; both choose a room on the screen under the pointer, compute a layout for it,
 * hand items, selection and layout to the view, and meet again in finishPresentation. Frames are
 * kept with y growing upward, so top() is the lower edge on screen, and they are converted just
 * before a window is placed. The search field's visibility and the view's hint and notices must be
 * set before present, which reads them to reserve space.
 */
#include "presentation/SwitcherPanel.h"

#include "platform/screens/PanelFocus.h"
#include "presentation/GlassTheme.h"
#include "presentation/GridLayout.h"
#include "presentation/QuitConfirmationCard.h"
#include "presentation/SwitcherGridView.h"
#include "presentation/SwitcherSearchField.h"
#include "presentation/SwitcherWindow.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double listRadius = 16;
constexpr double gridRadius = 30;
constexpr QRect initialFrame(0, 0, 400, 200);
constexpr double stripWidthShare = 0.94;
constexpr double stripHeightShare = 0.32;
constexpr double stripHeightLimit = 300;
constexpr double searchBand = 56;
constexpr double centredWidthShare = 0.88;
constexpr double centredHeightShare = 0.84;
constexpr double anchoredHeight = 220;
constexpr double hintBand = 34;
constexpr double noticeBand = 44;
constexpr double contentsBand = 122;
constexpr double centredMaximumScale = 1.25;
constexpr double anchorGap = 10;
constexpr double stripDrop = 0.07;
constexpr double searchFieldWidth = 440;
constexpr double searchFieldTop = 12;
constexpr double searchFieldHeight = 32;
constexpr double listMargin = 12;
constexpr double listBelowEnough = 130;
constexpr double listHeightShare = 0.85;
constexpr double listMinimumHeight = 100;
constexpr double listEdge = 8;
constexpr double listGap = 6;

// Leaving out one edge in each direction means that a pointer on the border shared by two
// adjoining screens matches one of them, not both.
bool containsMouse(const QRectF& frame, const QPointF& mouse)
{
    // Unflipped: the top edge belongs to the rectangle, the bottom edge does not.
    return mouse.x() >= frame.left() && mouse.x() < frame.right() && mouse.y() > frame.top() && mouse.y() <= frame.bottom();
}

QRectF toWindowSystem(const QRectF& frame)
{
    return platform::Screens::isInstalled() ? platform::Screens::shared().toWindowSystem(frame) : frame;
}

double clampInto(double value, double low, double high)
{
    // When the panel is larger than the room the upper bound wins.
    return std::min(std::max(value, low), high);
}

} // namespace

SwitcherPanel::SwitcherPanel(bool listMode)
    : gridView(new SwitcherGridView), quitCard(new QuitConfirmationCard), window_(std::make_unique<SwitcherWindow>(listMode))
{
    gridView->isListMode = listMode;
    gridView->usesCardSurfaces = !listMode;
    gridView->cornerRadius = listMode ? listRadius : gridRadius;
    window_->setGeometry(initialFrame);
    // Made now and kept hidden, so that showing the panel is only a map.
    window_->winId();
    window_->searchField = gridView->searchField;
    surface_ = new GlassSurface(gridView, gridView->cornerRadius, 0, false, window_.get());
    surface_->setGeometry(QRect(QPoint(), initialFrame.size()));
}

SwitcherPanel::~SwitcherPanel()
{
    // The quit card belongs to its window once that exists.
    if (!quitWindow_)
        delete quitCard;
}

// Falls back step by step: the screen holding the pointer, then the main screen, then the first in
// the list, and a default Screen when there is none.
platform::Screen SwitcherPanel::screenWithMouse()
{
    if (!platform::Screens::isInstalled())
        return {};
    const platform::Screens& screens = platform::Screens::shared();
    const QList<platform::Screen> all = screens.screens();
    const std::optional<platform::Screen> main = screens.mainScreen();
    // A lone screen that is also the main one is the answer wherever the pointer is;
    // asking the window system for the pointer is a round trip on the way to the panel.
    if (all.size() == 1 && (!main || *main == all.first()))
        return all.first();
    const QPointF mouse = screens.mouseLocation();
    for (const platform::Screen& screen : all) {
        if (containsMouse(screen.frame, mouse))
            return screen;
    }
    if (main)
        return *main;
    return all.isEmpty() ? platform::Screen{} : all.first();
}

// A list needs an anchor; without one, even a list-mode panel takes the grid path. topStrip has no
// effect on an anchored list.
void SwitcherPanel::present(const QList<DisplayItem>& items, int selected, std::optional<QRectF> anchor, bool topStrip)
{
    if (gridView->isListMode && anchor)
        presentList(items, selected, *anchor);
    else
        presentGrid(items, selected, anchor, topStrip);
}

void SwitcherPanel::presentGrid(const QList<DisplayItem>& items, int selected, std::optional<QRectF> anchor, bool topStrip)
{
    const QRectF v = screenWithMouse().visibleFrame;
    // isHidden asks whether the field itself was hidden. isVisible would also be false while the
    // panel's window is not yet shown, and the search band would be missing at the first showing.
    const double searchBase = gridView->searchField->isHidden() ? 0 : searchBand;
    QSizeF room;
    double base = searchBase;
    if (topStrip) {
        // The strip reserves the search band whether or not the field is showing, so its height
        // stays the same when a search begins. On a visible frame 900 high the room is 288 + 56 =
        // 344; on one 1200 high the limit applies and it is 300 + 56 = 356.
        room = {stripWidthShare * v.width(), std::min(stripHeightShare * v.height(), stripHeightLimit) + searchBand};
        base = searchBand;
    } else if (!anchor) {
        room = {centredWidthShare * v.width(), centredHeightShare * v.height()};
    } else {
        // The room follows the anchor's width, but not below the grid's minimum; the share of the
        // screen is applied last and wins on a narrow screen.
        room = {std::min(std::max(anchor->width(), GridLayout::minWidth), stripWidthShare * v.width()), anchoredHeight};
    }
    const double header = base + (gridView->navigationHint.isEmpty() ? 0 : hintBand)
                          + (gridView->statusNotice().isEmpty() ? 0 : noticeBand);
    const bool anyContents =
        std::any_of(items.begin(), items.end(), [](const DisplayItem& item) { return !item.contents.isEmpty(); });
    const double contents = footerVisible && anyContents ? contentsBand : 0;
    const double maximumScale = anchor ? 1.0 : centredMaximumScale;
    const int count = int(items.size());
    // The first pass leaves out tab rows, because the number of tab columns is known only from a
    // finished layout. If an item has tabs, a second pass adds the rows.
    GridLayout layout = GridLayout::compute(count, room, 0, items, header, contents, footerVisible, maximumScale);
    int mostTabs = 0;
    for (const DisplayItem& item : items)
        mostTabs = std::max(mostTabs, int(item.tabs.size()));
    if (mostTabs > 0) {
        // Rounds up: 7 tabs in 3 columns give (7 + 2) / 3 = 3 rows, before the cap. The item with
        // the most tabs decides for the whole grid.
        const int rows = std::min((mostTabs + layout.tabColumns() - 1) / layout.tabColumns(), GridLayout::maxTabRows);
        layout = GridLayout::compute(count, room, rows, items, header, contents, footerVisible, maximumScale);
    }
    if (!anchor && !topStrip)
        layout.fillCanvas(room, count);

    gridView->items = items;
    gridView->selected = selected;
    gridView->layout = layout;

    const double w = layout.size().width();
    // The window does not grow past the room; the view scrolls cells that do not fit.
    const double h = std::min(layout.size().height(), room.height());
    double x = 0;
    double y = 0;
    if (anchor) {
        x = roundPoint(anchor->center().x() - w / 2);
        // Below the anchor on screen, since y grows upward.
        y = anchor->top() - h - anchorGap;
    } else {
        x = roundPoint(v.center().x() - w / 2);
        y = roundPoint(v.center().y() - h / 2);
    }
    // Replaces the vertical position chosen above and keeps the horizontal one. The gap to the top
    // of the visible frame is 7 percent of its height, 63 points for 900.
    if (topStrip)
        y = roundPoint(v.bottom() - h - stripDrop * v.height());
    x = clampInto(x, v.left(), v.right() - w);
    // The upper bound holds the panel's top edge on screen. With a visible frame from 0 to 800 and
    // a height of 900, y becomes -100, so the panel spans -100 to 800 and the excess runs off the
    // bottom.
    y = clampInto(y, v.top(), v.bottom() - h);

    const bool wasVisible = isVisible();
    setFrame(QRectF(x, y, w, h));
    // Leaves at least 16 points on either side: a panel 400 wide gets a field of 368, one 600 wide
    // gets the full 440.
    const double fieldWidth = std::min(w - 32, searchFieldWidth);
    gridView->searchField->setGeometry(QRectF((w - fieldWidth) / 2, searchFieldTop, fieldWidth, searchFieldHeight).toRect());
    finishPresentation(wasVisible);
}

void SwitcherPanel::presentList(const QList<DisplayItem>& items, int selected, const QRectF& a)
{
    const QRectF v = screenWithMouse().visibleFrame;
    const double below = a.top() - v.top() - listMargin;
    const double above = v.bottom() - a.bottom() - listMargin;
    // Below is preferred as soon as 130 points are free there, even with more room above: 150
    // below and 600 above still goes below, while 90 below and 400 above goes above.
    const bool goesBelow = below >= listBelowEnough || below >= above;
    const double maximumHeight =
        std::max(std::min(goesBelow ? below : above, listHeightShare * v.height()), listMinimumHeight);
    const double notice = gridView->statusNotice().isEmpty() ? 0 : noticeBand;
    // The notice band is taken off before the layout is computed and added back to the header
    // afterwards, so the total still respects maximumHeight.
    const QSizeF room(stripWidthShare * v.width(), maximumHeight - notice);
    const int count = int(items.size());

    GridLayout layout;
    if (prefersWideList) {
        QSet<int> gaps;
        for (int i = 0; i < count && listSectionGaps; ++i) {
            if (items[i].listRole == 1)
                gaps.insert(i);
        }
        layout = GridLayout::column(count, room, gaps);
    } else {
        layout = GridLayout::list(count, room, false);
    }
    const double formerBottom = layout.contentBottom();
    // Header, cells and content height must move by the same amount. If one were left behind, the
    // rows would lie under the notice or the scroll range would end too early. The former bottom
    // is read before any of them changes.
    layout.headerHeight += notice;
    for (QRectF& cell : layout.cells)
        cell.translate(0, notice);
    layout.contentHeight = notice + formerBottom;

    const double w = layout.size().width();
    const double h = std::min(maximumHeight, layout.size().height());
    const double x = roundPoint(clampInto(a.center().x() - w / 2, v.left() + listEdge, v.right() - w - listEdge));
    double y = roundPoint(goesBelow ? a.top() - h - listGap : a.bottom() + listGap);
    // With little room on both sides the list still stays on the screen.
    y = clampInto(y, v.top(), v.bottom() - h);

    const bool wasVisible = isVisible();
    gridView->items = items;
    gridView->layout = layout;
    gridView->selected = selected;
    setFrame(QRectF(x, y, w, h));
    finishPresentation(wasVisible);
}

// Both paths must have set the view's data and called setFrame, since the scroll band is derived
// from the view's height. The selection is scrolled into view before the close button is placed on
// its row.
void SwitcherPanel::finishPresentation(bool wasVisible)
{
    gridView->ensureSelectionVisible();
    gridView->updateDetails();
    gridView->updateEditButton();
    gridView->update();
    // A panel that is already up is neither raised nor shown again, and its hover state survives,
    // so refreshed items do not disarm a pointer in use.
    if (!wasVisible) {
        // Raised while still hidden, so that the panel is mapped on top.
        window_->raise();
        window_->showAtOnce();
        // Asking where the pointer is waits on the window system: only once the panel is up.
        gridView->resetHover();
    }
    // Follows the showing of the panel, so that the card's own raise puts it on top.
    updateQuitConfirmation();
    gridView->announceSelection(!wasVisible);
}

// frame_ keeps the unconverted frame because the quit card is centred on it later. The window, the
// glass host and the view share one rounded size, which keeps them from differing by a pixel.
void SwitcherPanel::setFrame(const QRectF& frame)
{
    frame_ = frame;
    const QRectF native = toWindowSystem(frame);
    const QRect bounds(0, 0, int(std::lround(frame.width())), int(std::lround(frame.height())));
    window_->place(QRect(native.topLeft().toPoint(), bounds.size()), surface_, gridView->cornerRadius);
    surface_->host()->setGeometry(bounds);
    gridView->setGeometry(bounds);
}

// Moves the selection without a new layout or frame. The index is not checked here; for one
// outside the items, the view scrolls to the top and hides the details and the close button.
void SwitcherPanel::setSelected(int index)
{
    gridView->selected = index;
    gridView->ensureSelectionVisible();
    gridView->updateDetails();
    gridView->updateEditButton();
    gridView->update();
    gridView->announceSelection(false);
}

// Changes the text in place, so the panel keeps its size and position. An index outside the
// current items is ignored, and an unchanged label costs no repaint.
void SwitcherPanel::updateLabel(const QString& label, int index)
{
    if (index < 0 || index >= gridView->items.size() || gridView->items[index].label == label)
        return;
    gridView->items[index].label = label;
    gridView->items[index].detailTitle = label;
    gridView->updateDetails();
    gridView->update();
}

void SwitcherPanel::updateIcon(const QImage& icon, const std::optional<QImage>& favicon, int index)
{
    if (index < 0 || index >= gridView->items.size())
        return;
    gridView->items[index].icon = icon;
    gridView->items[index].listFavicon = favicon;
    gridView->update();
}

void SwitcherPanel::updateTabPreviews(const QList<std::optional<QImage>>& previews, int overflow, int index)
{
    if (index < 0 || index >= gridView->items.size())
        return;
    gridView->items[index].tabPreviews = previews;
    gridView->items[index].tabPreviewOverflow = overflow;
    gridView->update();
}

// The steps build on each other: the window obtains the keys, becomes active, and then the field
// can take focus. The key that started the search is replayed last, once the field has an editor
// to receive it. False means that the field did not get the focus and the key was not entered.
bool SwitcherPanel::focusSearch(const QKeyEvent* event, std::function<void()> keysLost)
{
    SwitcherSearchField* field = gridView->searchField;
    if (platform::PanelFocus::isInstalled()
        && !platform::PanelFocus::shared().take(window_->windowHandle(), std::move(keysLost)))
        return false;
    if (QApplication::activeWindow() != window_.get())
        QApplication::setActiveWindow(window_.get());
    field->setFocus(Qt::OtherFocusReason);
    if (!field->hasFocus() || !field->currentEditor())
        return false;
    typeIntoSearch(event);
    return true;
}

void SwitcherPanel::typeIntoSearch(const QKeyEvent* event)
{
    if (!event || event->type() != QEvent::KeyPress)
        return;
    // A new event is built from the old one's key, modifiers and text. sendEvent delivers it
    // before returning, so it can live on the stack.
    QKeyEvent replay(QEvent::KeyPress, event->key(), event->modifiers(), event->text(), event->isAutoRepeat());
    QApplication::sendEvent(gridView->searchField, &replay);
}

void SwitcherPanel::clearSearchField()
{
    SwitcherSearchField* field = gridView->searchField;
    if (!field->isHidden())
        field->clearFocus();
    // Hiding the field also removes its band from the header of the next centred or anchored grid.
    field->hide();
    field->clear();
    giveBackKeyFocus();
}

// The windows are hidden, not destroyed, so the next present can reuse them.
void SwitcherPanel::dismiss()
{
    giveBackKeyFocus();
    quitWindow()->hide();
    window_->hide();
}

void SwitcherPanel::giveBackKeyFocus()
{
    if (platform::PanelFocus::isInstalled())
        platform::PanelFocus::shared().giveBack(window_->windowHandle());
}

bool SwitcherPanel::isVisible() const
{
    return window_->isVisible();
}

SwitcherWindow* SwitcherPanel::quitWindow()
{
    if (!quitWindow_) {
        quitWindow_ = std::make_unique<SwitcherWindow>(true);
        quitWindow_->setAttribute(Qt::WA_TransparentForMouseEvents);
        quitWindow_->resize(QuitConfirmationCard::size);
        // From here on the window deletes the card as its child, so the destructor must not delete
        // it too.
        quitCard->setParent(quitWindow_.get());
        quitCard->setGeometry(QRect(QPoint(), QuitConfirmationCard::size));
    }
    return quitWindow_.get();
}

void SwitcherPanel::updateQuitConfirmation()
{
    SwitcherWindow* quit = quitWindow();
    if (gridView->confirmationNotice.isEmpty()) {
        quit->hide();
        return;
    }
    quitCard->setTitle(gridView->confirmationNotice);
    // The card hid itself in its constructor, and showing its window does not undo that.
    quitCard->show();
    const QSizeF card = QuitConfirmationCard::size;
    // Centres the card on the panel in upward coordinates: a panel centred at (500, 400) gives an
    // origin of (500 - 170, 400 - 76) = (330, 324), which is converted only when the window is
    // placed.
    const QRectF frame(frame_.center().x() - card.width() / 2, frame_.center().y() - card.height() / 2, card.width(),
                       card.height());
    // Placed at every showing, like the panel, since a compositing manager may have
    // started or ended since the window was last made.
    quit->place(QRect(toWindowSystem(frame).topLeft().toPoint(), QuitConfirmationCard::size), quitCard,
                QuitConfirmationCard::cornerRadius);
    quit->show();
    quit->raise();
    quitCard->update();
}
