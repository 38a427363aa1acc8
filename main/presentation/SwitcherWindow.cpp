#include "presentation/SwitcherWindow.h"

#include "platform/canvas/QPainterCanvas.h"
#include "platform/screens/DisplaySettings.h"
#include "platform/screens/WindowEffects.h"
#include "presentation/DisplayState.h"
#include "presentation/SwitcherSearchField.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>

#include <cmath>

namespace {

// The shadow of a floating panel: soft, dropped a little below it, as the desktop's menus cast.
constexpr double shadowBlur = 18;
constexpr double shadowDrop = 6;
constexpr double shadowAlpha = 0.3;
const int shadowSpan = int(std::ceil(shadowBlur + shadowDrop));

bool compositing()
{
    return platform::DisplaySettings::isInstalled() && platform::DisplaySettings::shared().hasCompositor();
}

QRegion roundedRegion(const QRectF& rect, double radius)
{
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    return QRegion(shape.toFillPolygon().toPolygon());
}

} // namespace

SwitcherWindow::SwitcherWindow(bool shadowed, QWidget* parent) : QWidget(parent), shadowed_(shadowed)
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

bool SwitcherWindow::blended() const
{
    // A compositing manager that ended after the window was made leaves it translucent
    // with nobody to blend it: it is cut to shape then too.
    return testAttribute(Qt::WA_TranslucentBackground) && compositing();
}

void SwitcherWindow::place(const QRect& frame, QWidget* content, double radius)
{
    const bool blended = this->blended();
    reach_ = blended && shadowed_ ? shadowSpan : 0;
    radius_ = radius;
    setGeometry(frame.adjusted(-reach_, -reach_, reach_, reach_));
    content->setGeometry(QRect(QPoint(reach_, reach_), frame.size()));
    content_ = QRectF(content->geometry());
    const QRegion surface = roundedRegion(content_, radius);
    winId();
    if (blended)
        clearMask();
    else
        setMask(surface);
    if (platform::WindowEffects::isInstalled()) {
        platform::WindowEffects& effects = platform::WindowEffects::shared();
        effects.setBlurBehind(windowHandle(), blended ? surface : QRegion());
        effects.setInputRegion(windowHandle(), reach_ > 0 ? surface : QRegion());
    }
    update();
}

void SwitcherWindow::showAtOnce()
{
    if (!isVisible() && platform::WindowEffects::isInstalled()) {
        // A hidden widget hands its frame to its window only when shown.
        windowHandle()->setGeometry(geometry());
        platform::WindowEffects::shared().mapAhead(windowHandle());
    }
    show();
}

void SwitcherWindow::paintEvent(QPaintEvent*)
{
    if (reach_ == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    platform::QPainterCanvas canvas(painter, currentDisplayOptions().appearance());
    canvas.setShadow({platform::Color::black(shadowAlpha), shadowBlur, QPointF(0, shadowDrop)});
    canvas.fillRoundedRect(content_, radius_, platform::Color::black(0));
    canvas.clearShadow();
    // The glass shows what lies behind the window, not its own shadow.
    QPainterPath surface;
    surface.addRoundedRect(content_, radius_, radius_);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(surface, Qt::transparent);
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
