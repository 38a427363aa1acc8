/*
 * Keeps the scroll offset, the child controls and the pointer state of the switcher's view in step
 * with the items, selection and layout its owner assigns. Cells live in layout coordinates, and
 * tileOffset shifts them into the band between header and details; cellRect applies the shift and
 * hit undoes it. After changing the selection, items or layout, the owner calls
 * ensureSelectionVisible before updateEditButton, because the button is placed from the scrolled
 * cell. Pointer events pass through hit to the owner's callbacks, and the search field's edits and
 * commands are forwarded in the same way.
 */
#include "presentation/SwitcherGridView.h"

#include "platform/canvas/ColorTable.h"
#include "platform/canvas/QPainterCanvas.h"
#include "platform/canvas/TextSystem.h"
#include "platform/screens/Screens.h"
#include "presentation/DisplayState.h"
#include "presentation/GlassTheme.h"
#include "presentation/SwitcherSearchField.h"
#include "presentation/SwitcherTileElement.h"
#include "windows/L10n.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

namespace {

// Pointer travel that arms hover after a reset.
constexpr double hoverArmingDistance = 3;
constexpr double closeButtonSide = 24;
constexpr double closeButtonShare = 0.65;
constexpr QRect backButtonFrame(20, 6, 65, 24);
constexpr double contentsFontSize = 11.5;
constexpr double searchFontSize = 15;
constexpr double backFontSize = 11;
// Degrees of a wheel turn are taken as points.
constexpr double wheelDegreesPerStep = 8;
constexpr int symbolIconPixels = 48;
constexpr double contentsInset = 5;
const QString backText = QStringLiteral("‹ 戻る");
const QString searchText = QStringLiteral("候補を検索");
const QString closeTabText = QStringLiteral("タブを閉じる");
const QString closeTabToolTipText = QStringLiteral("タブを閉じる（⌘W）");
const QString closeSelectedTabText = QStringLiteral("選択したタブを閉じる");
const QString groupHeadingText = QStringLiteral("グループ：");

QIcon symbolIcon(const QString& name, const platform::Color& color)
{
    QImage image(symbolIconPixels, symbolIconPixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    platform::QPainterCanvas canvas(painter, currentDisplayOptions().appearance());
    canvas.drawSymbol(name, QRectF(image.rect()), color, 1);
    // Painting has to end before the image is converted, since the painter still holds the image
    // as its device.
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

QPointF mouseLocation()
{
    if (platform::Screens::isInstalled())
        return platform::Screens::shared().mouseLocation();
    return QCursor::pos();
}

} // namespace

SwitcherGridView::SwitcherGridView(QWidget* parent)
    : QWidget(parent),
      searchField(new SwitcherSearchField(this)),
      closeButton(new QToolButton(this)),
      backButton(new QPushButton(L10n::text(backText), this)),
      contentsText(new QTextEdit(this))
{
    const QString searchLabel = L10n::text(searchText);
    searchField->setPlaceholderText(searchLabel);
    searchField->setAccessibleName(searchLabel);
    searchField->setFont(platform::TextSystem::shared().qtFont(platform::Font::system(searchFontSize), logicalDpiY()));
    searchField->commandHandler = [this](const QString& selector) { return doCommand(selector); };
    // textEdited reports the user's edits but not setText, so filling the field from code does not
    // start a search.
    QObject::connect(searchField, &QLineEdit::textEdited, this, [this] { searchTextChanged(); });
    searchField->hide();

    closeButton->setIcon(symbolIcon(QStringLiteral("xmark"), platform::Color::of(platform::ColorRole::secondaryLabel)));
    closeButton->setAutoRaise(true);
    closeButton->setAccessibleDescription(L10n::text(closeTabText));
    closeButton->setToolTip(L10n::text(closeTabToolTipText));
    closeButton->setAccessibleName(L10n::text(closeSelectedTabText));
    // A click on the button must not pull the keyboard focus out of the search field.
    closeButton->setFocusPolicy(Qt::NoFocus);
    QObject::connect(closeButton, &QToolButton::clicked, this, [this] { closeSelectedRow(); });
    closeButton->hide();

    GlassTheme::style(backButton, false);
    backButton->setFont(platform::TextSystem::shared().qtFont(platform::Font::system(backFontSize), logicalDpiY()));
    backButton->setFocusPolicy(Qt::NoFocus);
    QObject::connect(backButton, &QPushButton::clicked, this, [this] { back(); });
    backButton->hide();

    contentsText->setReadOnly(true);
    contentsText->setTextInteractionFlags(Qt::NoTextInteraction);
    contentsText->setFrameShape(QFrame::NoFrame);
    contentsText->viewport()->setAutoFillBackground(false);
    contentsText->setStyleSheet(QStringLiteral("background: transparent"));
    contentsText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contentsText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    contentsText->document()->setDocumentMargin(contentsInset);
    contentsText->setFocusPolicy(Qt::NoFocus);
    contentsText->hide();

    setMouseTracking(true);
    TileAccessibility::install();
    applyAppearance();
    // The observer captures this view, so the destructor has to remove it; an id of 0 means that
    // none was registered.
    if (platform::DisplaySettings::isInstalled())
        displayObserver_ = platform::DisplaySettings::shared().addObserver([this] { applyAppearance(); });
}

// Runs once from the constructor and again at each display change. Emptying shownContents_ makes
// the next updateDetails refill the text, because the string compared there ends in a newline and
// so never equals an empty one.
void SwitcherGridView::applyAppearance()
{
    const platform::Appearance appearance = currentDisplayOptions().appearance();
    const auto colour = [&](platform::ColorRole role) { return platform::ColorTable::resolve(platform::Color::of(role), appearance); };
    QPalette palette = searchField->palette();
    palette.setColor(QPalette::Base, colour(platform::ColorRole::controlBackground));
    palette.setColor(QPalette::Text, colour(platform::ColorRole::label));
    palette.setColor(QPalette::PlaceholderText, colour(platform::ColorRole::tertiaryLabel));
    searchField->setPalette(palette);
    // The details text takes its colours when it is filled.
    shownContents_.clear();
    update();
}

SwitcherGridView::~SwitcherGridView()
{
    if (displayObserver_ && platform::DisplaySettings::isInstalled())
        platform::DisplaySettings::shared().removeObserver(displayObserver_);
    dropTileElements();
}

double SwitcherGridView::gridBottom() const
{
    return height() - layout.detailHeight() - GridLayout::padding / 2;
}

// The furthest scroll puts the end of the content on the lower edge of the band: content ending at
// 700 with the band ending at 500 gives 200. Content shorter than the band gives 0, not a negative
// offset.
double SwitcherGridView::maxTileOffset() const
{
    if (layout.fitsAll)
        return 0;
    return std::max(0.0, layout.contentBottom() - gridBottom());
}

QRectF SwitcherGridView::cellRect(int index) const
{
    return layout.cellRect(index).translated(0, -tileOffset);
}

// The band is tested first, in view coordinates; otherwise a cell scrolled under the header or the
// details would still react. Adding tileOffset then takes the point back to layout coordinates.
std::optional<int> SwitcherGridView::hit(const QPointF& point) const
{
    if (point.y() < layout.headerHeight || point.y() >= gridBottom())
        return std::nullopt;
    return layout.index(QPointF(point.x(), point.y() + tileOffset), int(items.size()));
}

// Scrolls just far enough to uncover the selected cell. With a band from 60 to 500, a cell at 480
// to 560 raises the offset by 60 and ends at 420 to 500. A selection outside the items returns to
// the top, and the final clamp keeps the offset valid after the content has shrunk.
void SwitcherGridView::ensureSelectionVisible()
{
    if (selected < 0 || selected >= items.size()) {
        tileOffset = 0;
        return;
    }
    const QRectF v = cellRect(selected);
    if (v.bottom() > gridBottom())
        tileOffset += v.bottom() - gridBottom();
    if (v.top() < layout.headerHeight)
        tileOffset -= layout.headerHeight - v.top();
    tileOffset = std::min(std::max(tileOffset, 0.0), maxTileOffset());
}

void SwitcherGridView::scrollBy(double deltaY)
{
    tileOffset = std::min(maxTileOffset(), std::max(0.0, tileOffset - deltaY));
    // The close button is a child widget, not part of the painted cells, so it has to be moved
    // along with its row.
    updateEditButton();
    update();
}

void SwitcherGridView::updateEditButton()
{
    if (!isListMode || selected < 0 || selected >= items.size()) {
        closeButton->hide();
        return;
    }
    const QRectF r = cellRect(selected);
    // A child widget is not clipped to the cell band, so the button is hidden when its row is
    // partly scrolled out; it would otherwise lie over the header or the details.
    const bool cut = r.top() < layout.headerHeight || r.bottom() > gridBottom();
    // The button takes 0.65 of the row height up to 24 points: 19.5 in a row of 30, 24 in a row of
    // 40.
    const double side = std::min(closeButtonShare * r.height(), closeButtonSide);
    closeButton->setGeometry(QRectF(r.right() - side - 10 * layout.scale, r.center().y() - side / 2, side, side).toRect());
    closeButton->setVisible(!cut);
}

void SwitcherGridView::updateDetails()
{
    // The back button depends on the mode and the hint, not on the selection, so it is settled
    // before the early return.
    backButton->setGeometry(backButtonFrame);
    backButton->setVisible(!isListMode && !navigationHint.isEmpty());
    if (selected < 0 || selected >= items.size()) {
        contentsText->hide();
        return;
    }
    const QString contents = items[selected].contents;
    contentsText->setVisible(layout.footerVisible && !contents.isEmpty());
    const double top = gridBottom() + GridLayout::baseDetailHeight;
    contentsText->setGeometry(QRectF(28, top + 2, width() - 56, std::max(layout.contentsHeight - 8, 0.0)).toRect());

    QStringList lines = contents.split(QLatin1Char('\n'));
    QString shown;
    for (const QString& line : lines)
        shown += line + QLatin1Char('\n');
    // Unchanged text is left alone, which also keeps the user's scroll position when the panel is
    // updated for another reason. New text starts at the top again.
    if (shown == shownContents_)
        return;
    shownContents_ = shown;

    const platform::Appearance appearance = currentDisplayOptions().appearance();
    const QString groupHeading = L10n::text(groupHeadingText);
    const platform::TextSystem& text = platform::TextSystem::shared();
    contentsText->clear();
    QTextCursor cursor(contentsText->document());
    for (const QString& line : lines) {
        // Headings are recognised by the localized prefix, so the contents must be built with the
        // same translation to be emphasised.
        const bool heading = line.startsWith(groupHeading);
        QTextCharFormat format;
        format.setFont(text.qtFont(platform::Font::system(contentsFontSize, heading ? platform::FontWeight::semibold
                                                                                     : platform::FontWeight::regular),
                                   logicalDpiY()));
        format.setForeground(platform::ColorTable::resolve(
            platform::Color::of(heading ? platform::ColorRole::controlAccent : platform::ColorRole::label), appearance));
        cursor.insertText(line + QLatin1Char('\n'), format);
    }
    contentsText->verticalScrollBar()->setValue(0);
}

// Disarms hover and notes where the pointer rests, so that a panel opening under a still pointer
// does not report the cell beneath it.
void SwitcherGridView::resetHover()
{
    hoverArmed = false;
    mouseOrigin = mouseLocation();
}

void SwitcherGridView::mouseMovedTo(const QPointF& point)
{
    if (!hoverArmed) {
        const QPointF location = mouseLocation();
        // From an origin of (100, 100), a move to (102, 102) covers about 2.8 points and is
        // ignored, while (103, 100) covers 3 and arms hover. With no origin noted, the first move
        // arms it. Hover then stays armed until resetHover.
        if (mouseOrigin && std::hypot(location.x() - mouseOrigin->x(), location.y() - mouseOrigin->y()) < hoverArmingDistance)
            return;
        hoverArmed = true;
    }
    if (const std::optional<int> index = hit(point); index && onHover)
        onHover(*index);
}

void SwitcherGridView::mouseDownAt(const QPointF& point)
{
    // A press in the header or the details counts as background, as hit finds no cell there. A
    // press on a cell without an onClick handler does nothing; it does not turn into a background
    // click.
    if (const std::optional<int> index = hit(point)) {
        if (onClick)
            onClick(*index);
    } else if (onBackgroundClick) {
        onBackgroundClick();
    }
}

void SwitcherGridView::back()
{
    if (onBack)
        onBack();
}

void SwitcherGridView::closeSelectedRow()
{
    if (onClose)
        onClose(selected);
}

void SwitcherGridView::searchTextChanged()
{
    if (searchChanged)
        searchChanged(searchField->text());
}

bool SwitcherGridView::doCommand(const QString& selector)
{
    // While an input method is composing, keys such as Return or the arrows belong to it, so the
    // command is declined before the owner sees it.
    if (searchField->hasMarkedText())
        return false;
    return searchCommand ? searchCommand(selector) : false;
}

void SwitcherGridView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    platform::QPainterCanvas canvas(painter, currentDisplayOptions().appearance());
    draw(canvas, QRectF(event->rect()));
}

void SwitcherGridView::mouseMoveEvent(QMouseEvent* event)
{
    mouseMovedTo(event->position());
}

void SwitcherGridView::mousePressEvent(QMouseEvent* event)
{
    mouseDownAt(event->position());
    event->accept();
}

void SwitcherGridView::wheelEvent(QWheelEvent* event)
{
    // Pixel deltas, where the device gives them, are used as they are. Otherwise the angle, in
    // eighths of a degree, is divided by 8: a usual wheel notch of 120 scrolls 15 points.
    const double delta = event->pixelDelta().isNull() ? event->angleDelta().y() / wheelDegreesPerStep : event->pixelDelta().y();
    scrollBy(delta);
    event->accept();
}
