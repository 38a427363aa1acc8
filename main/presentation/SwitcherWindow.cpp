#include "presentation/SwitcherWindow.h"

#include "platform/screens/DisplaySettings.h"
#include "presentation/SwitcherSearchField.h"

#include <QKeyEvent>
#include <QPainterPath>
#include <QRegion>

namespace {
bool compositing()
{
    return platform::DisplaySettings::isInstalled() && platform::DisplaySettings::shared().hasCompositor();
}
} // namespace

SwitcherWindow::SwitcherWindow(QWidget* parent) : QWidget(parent)
{
    // Override-redirect: the X server maps it at once, above managed windows and on
    // every desktop, out of task bars, without a round trip through the window manager.
    // It never takes the focus by itself; the search borrows it explicitly.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
                   | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_TranslucentBackground, compositing());
}

void SwitcherWindow::followCompositor()
{
    const bool translucent = compositing();
    if (translucent == testAttribute(Qt::WA_TranslucentBackground) || isVisible())
        return;
    const bool made = testAttribute(Qt::WA_WState_Created);
    destroy();
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    if (made)
        create();
}

void SwitcherWindow::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (!visible)
        followCompositor();
}

void SwitcherWindow::shapeTo(const QSize& size, double radius)
{
    // A compositing manager that ended after the window was made leaves it translucent
    // with nobody to blend it: cut it to shape then too.
    if (testAttribute(Qt::WA_TranslucentBackground) && compositing()) {
        clearMask();
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

SwitcherFieldEditor* SwitcherWindow::fieldEditor(QObject* client)
{
    auto* field = dynamic_cast<SwitcherSearchField*>(client);
    if (!field)
        return nullptr;
    if (!searchEditor_)
        searchEditor_ = std::make_unique<SwitcherFieldEditor>();
    searchEditor_->field = field;
    return searchEditor_.get();
}

bool SwitcherWindow::performKeyEquivalent(const QKeyEvent& event)
{
    if (!searchField || !searchField->hasFocus())
        return false;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const Qt::KeyboardModifiers others = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (!(modifiers & Qt::MetaModifier) || (modifiers & others) || event.key() != Qt::Key_A)
        return false;
    searchField->selectAll();
    return true;
}
