#include "platform/x11/X11AccessibilityBroadcast.h"

#include <QDBusConnection>

namespace platform::x11 {

namespace {
const QString kService = QStringLiteral("org.a11y.Bus");
const QString kPath = QStringLiteral("/org/a11y/bus");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kStatus = QStringLiteral("org.a11y.Status");
} // namespace

X11AccessibilityBroadcast::X11AccessibilityBroadcast()
{
    QDBusConnection::sessionBus().connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                                          SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

void X11AccessibilityBroadcast::observe(std::function<void()> observer) { observers_.append(std::move(observer)); }

void X11AccessibilityBroadcast::propertiesChanged(const QString& interface, const QVariantMap&, const QStringList&)
{
    if (interface != kStatus)
        return;
    for (const auto& observer : std::as_const(observers_))
        observer();
}

} // namespace platform::x11
