#include "platform/x11/AtspiAnnouncer.h"

#include "platform/x11/LiveRegion.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QWidget>

#include <optional>

namespace platform::x11 {

namespace {

// The name under which the toolkit's bridge keeps its connection to the accessibility bus.
const QString bridgeConnection = QStringLiteral("a11y");
const QString objectPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
const QString objectEvents = QStringLiteral("org.a11y.atspi.Event.Object");
const QString announcementEvent = QStringLiteral("Announcement");
const QString selectionChangedEvent = QStringLiteral("SelectionChanged");
// How urgently a screen reader speaks an announcement (AT-SPI's live-region politeness).
constexpr int livePolite = 1;
constexpr int liveAssertive = 2;

// The bridge's path of the object's accessible element; absent when it has none.
std::optional<QString> pathOf(QObject* object)
{
    QAccessibleInterface* element = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    if (!element)
        return std::nullopt;
    return objectPathPrefix + QString::number(QAccessible::uniqueId(element));
}

// An object event (detail, two numbers, any data and no properties), as the bridge sends its own.
void sendEvent(QObject* source, const QString& member, int detail1, const QVariant& data)
{
    QDBusConnection bus(bridgeConnection);
    const std::optional<QString> path = pathOf(source);
    if (!QAccessible::isActive() || !bus.isConnected() || !path)
        return;
    QDBusMessage event = QDBusMessage::createSignal(*path, objectEvents, member);
    event.setArguments({QString(), detail1, 0, QVariant::fromValue(QDBusVariant(data)), QVariantMap()});
    bus.send(event);
}

} // namespace

void AtspiAnnouncer::selectedChildrenChanged(QObject* list)
{
    sendEvent(list, selectionChangedEvent, 0, 0);
}

void AtspiAnnouncer::announce(QObject* source, const QString& text, int priority)
{
    if (!source || text.isEmpty())
        return;
    sendEvent(source, announcementEvent, priority >= highPriority ? liveAssertive : livePolite, text);
    if (auto* widget = qobject_cast<QWidget*>(source))
        LiveRegion::of(widget->window())->say(text);
}

} // namespace platform::x11
