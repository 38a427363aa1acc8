/*
 * Reads and sets the desktop's accessibility switch and asks for the accessibility bus address,
 * all through blocking calls on the session bus. Each query first checks that a session bus is
 * connected, then folds errors and timeouts into an absent or false result. Making the setting
 * last across logins goes a separate way, through the gsettings program.
 */
#include "platform/x11/AccessibilityBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace platform::x11::AccessibilityBus {

namespace {
const QString kEnabled = QStringLiteral("IsEnabled");
const QString gsettings = QStringLiteral("gsettings");
const QString gnomeInterfaceSchema = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeSchemaFile = QStringLiteral("/usr/share/glib-2.0/schemas/org.gnome.desktop.interface.gschema.xml");
const QString toolkitAccessibility = QStringLiteral("toolkit-accessibility");

// Blocks the calling thread for up to waitMs. A timeout comes back as an error message, which the
// callers see as an invalid reply.
QDBusMessage callProperties(const QString& method, const QVariantList& arguments, int waitMs)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, properties, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, waitMs);
}
} // namespace

std::optional<bool> isEnabled()
{
    if (!QDBusConnection::sessionBus().isConnected())
        return std::nullopt;
    QDBusReply<QDBusVariant> reply = callProperties(QStringLiteral("Get"), {status, kEnabled}, timeoutMs);
    // The type is checked because toBool would also convert numbers and strings; anything but a
    // real boolean counts as unknown, not as off.
    if (!reply.isValid() || reply.value().variant().typeId() != QMetaType::Bool)
        return std::nullopt;
    return reply.value().variant().toBool();
}

std::optional<QString> address()
{
    if (!QDBusConnection::sessionBus().isConnected())
        return std::nullopt;
    // The service name is passed twice on purpose: the interface with GetAddress is spelled like
    // the bus name.
    const QDBusMessage message = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetAddress"));
    QDBusReply<QString> reply = QDBusConnection::sessionBus().call(message, QDBus::Block, timeoutMs);
    if (!reply.isValid() || reply.value().isEmpty())
        return std::nullopt;
    return reply.value();
}

bool enable(int waitMs)
{
    if (!QDBusConnection::sessionBus().isConnected())
        return false;
    // Set expects its value as a D-Bus variant. A bare true would go out as a plain boolean and
    // not fit the method's signature.
    QDBusReply<void> reply =
        callProperties(QStringLiteral("Set"), {status, kEnabled, QVariant::fromValue(QDBusVariant(true))}, waitMs);
    return reply.isValid();
}

void keepOnAtLogin()
{
    const QString program = QStandardPaths::findExecutable(gsettings);
    // The schema is checked first because gsettings fails on one that is not installed.
    if (program.isEmpty() || !QFile::exists(gnomeSchemaFile))
        return;
    // Runs detached, so nothing here waits for the setting or learns whether it was stored.
    QProcess::startDetached(program, {QStringLiteral("set"), gnomeInterfaceSchema, toolkitAccessibility, QStringLiteral("true")});
}

} // namespace platform::x11::AccessibilityBus
