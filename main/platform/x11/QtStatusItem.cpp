/*
 * Shows a tray icon whose picture is tinted from a mask and whose menu is built on demand. Changes
 * of image, dimming or palette all end in showImage(), which draws the icon anew from the stored
 * state. Opening the menu triggers refill(), which asks the builder for the current items and
 * turns them into actions.
 */
#include "platform/x11/QtStatusItem.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPalette>

namespace platform::x11 {

QtStatusItem::QtStatusItem() : menu_(std::make_unique<QMenu>())
{
    // The tray does not take ownership of the menu; menu_ is declared before tray_ and so outlives
    // it.
    tray_.setContextMenu(menu_.get());
    connect(menu_.get(), &QMenu::aboutToShow, this, &QtStatusItem::refill);
    // A left click opens the menu too, as the one button of a status item does.
    connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            menu_->popup(QCursor::pos());
    });
    // The panel's look changes with the desktop's palette.
    qApp->installEventFilter(this);
    tray_.show();
}

QtStatusItem::~QtStatusItem() { qApp->removeEventFilter(this); }

bool QtStatusItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        showImage();
    // The event is only observed; returning true would keep it from the application.
    return false;
}

void QtStatusItem::setImage(const Image& image)
{
    image_ = image;
    tray_.setToolTip(image.accessibilityDescription);
    showImage();
}

void QtStatusItem::setDimmed(bool dimmed)
{
    dimmed_ = dimmed;
    showImage();
}

void QtStatusItem::setMenuBuilder(std::function<Menu()> builder) { builder_ = std::move(builder); }

QImage QtStatusItem::shownImage() const
{
    if (!image_)
        return {};
    // The picture has the mask's size in pixels and its pixel ratio, while painting counts in
    // logical units: a 44-pixel mask at ratio 2 is filled as 22 by 22.
    QImage shown(image_->mask.size(), QImage::Format_ARGB32_Premultiplied);
    shown.setDevicePixelRatio(image_->mask.devicePixelRatio());
    shown.fill(Qt::transparent);
    QPainter painter(&shown);
    painter.setOpacity(dimmed_ ? dimmedOpacity : 1.0);
    painter.drawImage(QPointF(0, 0), image_->mask);
    // Dimming has already gone into the alpha, where 200 becomes 70 at an opacity of 0.35. The
    // fill must run at full opacity to replace the mask's own colour entirely.
    painter.setOpacity(1.0);
    // Only the mask's alpha counts: fill it with the text colour of the current look.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), shown.deviceIndependentSize()), QApplication::palette().color(QPalette::WindowText));
    return shown;
}

void QtStatusItem::showImage()
{
    // Before the first setImage() there is nothing to draw; a dimming set by then is kept in
    // dimmed_ and applied later.
    if (image_)
        tray_.setIcon(QIcon(QPixmap::fromImage(shownImage())));
}

void QtStatusItem::refill()
{
    // The old entries go first, so without a builder the menu opens empty.
    menu_->clear();
    if (builder_)
        fill(menu_.get(), builder_());
}

void QtStatusItem::fill(QMenu* menu, const Menu& items)
{
    for (const MenuItem& item : items) {
        if (item.isSeparator) {
            menu->addSeparator();
            continue;
        }
        // An item with a submenu uses just its title and enabled flag; its state, shortcut and
        // action are not looked at.
        if (item.submenu) {
            QMenu* sub = menu->addMenu(item.title);
            sub->setEnabled(item.enabled);
            fill(sub, *item.submenu);
            continue;
        }
        QAction* action = menu->addAction(item.title);
        action->setEnabled(item.enabled);
        // A mixed state has no mark of its own here and shows as checked.
        action->setCheckable(item.state != MenuItem::State::off);
        action->setChecked(item.state != MenuItem::State::off);
        if (!item.keyEquivalent.isEmpty())
            action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + item.keyEquivalent.toUpper()));
        // The item is captured by value because the list from the builder is gone once refill()
        // returns.
        if (item.action)
            connect(action, &QAction::triggered, this, [item] { item.action(item); });
    }
}

} // namespace platform::x11
