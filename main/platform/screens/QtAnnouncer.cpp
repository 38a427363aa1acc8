#include "platform/screens/QtAnnouncer.h"

#include <QAccessible>
#include <QAccessibleEvent>

namespace platform {

void QtAnnouncer::selectedChildrenChanged(QObject* list)
{
    if (!list)
        return;
    QAccessibleEvent event(list, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&event);
}

void QtAnnouncer::announce(QObject* source, const QString& text, int priority)
{
    // This Qt has no announcement event; an alert on the source is the nearest
    // event that screen readers on AT-SPI speak at once.
    if (!source || text.isEmpty())
        return;
    QAccessibleEvent event(source, priority >= highPriority ? QAccessible::Alert : QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace platform
