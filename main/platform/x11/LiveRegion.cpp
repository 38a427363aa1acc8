#include "platform/x11/LiveRegion.h"

#include <QAccessibleWidget>

namespace platform::x11 {

namespace {

// A status bar is the accessible role of a polite live region.
QAccessibleInterface* liveRegionFactory(const QString&, QObject* object)
{
    if (auto* region = dynamic_cast<LiveRegion*>(object))
        return new QAccessibleWidget(region, QAccessible::StatusBar);
    return nullptr;
}

} // namespace

LiveRegion* LiveRegion::of(QWidget* window)
{
    if (auto* region = window->findChild<LiveRegion*>(QString(), Qt::FindDirectChildrenOnly))
        return region;
    static const bool factory = [] {
        QAccessible::installFactory(liveRegionFactory);
        return true;
    }();
    Q_UNUSED(factory);
    return new LiveRegion(window);
}

LiveRegion::LiveRegion(QWidget* window) : QWidget(window)
{
    // Shown, so that it counts as on screen, but a single pixel that draws nothing and takes no clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(0, 0, 1, 1);
    // The toolkit may have made this widget's element while it was still being built as a
    // plain widget; the next request makes the live region's.
    if (QAccessibleInterface* element = QAccessible::queryAccessibleInterface(this); element && element->role() != QAccessible::StatusBar)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(element));
    show();
}

void LiveRegion::say(const QString& text)
{
    // The bridge tells screen readers of each new name; the same text said again must be
    // a change too.
    if (accessibleName() == text)
        setAccessibleName(QString());
    setAccessibleName(text);
}

} // namespace platform::x11
