/*
 * Turns the property changes of the accessibility bus's launcher on the session bus into calls of
 * the registered observers, which are told nothing of the new value.
 */
#include "platform/x11/X11AccessibilityBroadcast.h"

#include "platform/x11/AccessibilityBus.h"

#include <QDBusConnection>

namespace platform::x11 {

X11AccessibilityBroadcast::X11AccessibilityBroadcast()
{
    QDBusConnection::sessionBus().connect(AccessibilityBus::service, AccessibilityBus::path, AccessibilityBus::properties, QStringLiteral("PropertiesChanged"), this,
                                          SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

void X11AccessibilityBroadcast::observe(std::function<void()> observer) { observers_.append(std::move(observer)); }

void X11AccessibilityBroadcast::propertiesChanged(const QString& interface, const QVariantMap&, const QStringList&)
{
    // PropertiesChanged carries the changes of whichever interface the object has, so those of
    // another than the status interface are dropped here.
    if (interface != AccessibilityBus::status)
        return;
    for (const auto& observer : std::as_const(observers_))
        observer();
}

} // namespace platform::x11
