#include "platform/x11/atspi/AtspiBus.h"

#include "platform/x11/AccessibilityBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>

#include <mutex>

namespace platform::x11::atspi::AtspiBus {

namespace {

const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

struct Link {
    std::mutex mutex;
    QString address;
    std::optional<QDBusConnection> connection;
    int made = 0;
    QHash<QString, pid_t> pids;
};

Link& link()
{
    static Link l;
    return l;
}

} // namespace

std::optional<QDBusConnection> connection()
{
    Link& l = link();
    std::lock_guard guard(l.mutex);
    if (l.connection && l.connection->isConnected())
        return l.connection;
    const std::optional<QString> address = AccessibilityBus::address();
    if (!address)
        return std::nullopt;
    if (l.connection)
        QDBusConnection::disconnectFromBus(l.connection->name());
    // Each connection gets a name of its own: a name still in use would hand back the old one.
    QDBusConnection c = QDBusConnection::connectToBus(*address, QStringLiteral("pavrelle-atspi-%1").arg(++l.made));
    if (!c.isConnected())
        return std::nullopt;
    l.address = *address;
    l.connection = c;
    l.pids.clear();
    return c;
}

AXError errorOf(const QDBusError& error)
{
    switch (error.type()) {
    case QDBusError::NoError:
        return AXError::success;
    case QDBusError::UnknownObject:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
    case QDBusError::ServiceUnknown:
        return AXError::invalidUIElement;
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return AXError::cannotComplete;
    default:
        // A name that left the bus since it was read.
        if (error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
            return AXError::invalidUIElement;
        return AXError::failure;
    }
}

CallResult call(const ObjectRef& object, const QString& interface, const QString& method,
                const QVariantList& arguments, int timeoutMs)
{
    if (object.isNull())
        return {AXError::invalidUIElement, {}};
    std::optional<QDBusConnection> c = connection();
    if (!c)
        return {AXError::cannotComplete, {}};
    QDBusMessage message = QDBusMessage::createMethodCall(object.bus, object.path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = c->call(message, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {errorOf(QDBusError(reply)), {}};
    return {AXError::success, reply.arguments()};
}

QList<CallResult> callAll(const QList<Request>& requests, int timeoutMs)
{
    QList<CallResult> results;
    std::optional<QDBusConnection> c = connection();
    if (!c) {
        results.fill({AXError::cannotComplete, {}}, requests.size());
        return results;
    }
    QList<std::optional<QDBusPendingCall>> pending;
    for (const Request& request : requests) {
        if (request.object.isNull()) {
            pending.append(std::nullopt);
            continue;
        }
        QDBusMessage message =
            QDBusMessage::createMethodCall(request.object.bus, request.object.path, request.interface, request.method);
        message.setArguments(request.arguments);
        pending.append(c->asyncCall(message, timeoutMs));
    }
    for (std::optional<QDBusPendingCall>& call : pending) {
        if (!call) {
            results.append({AXError::invalidUIElement, {}});
            continue;
        }
        call->waitForFinished();
        const QDBusMessage reply = call->reply();
        if (reply.type() != QDBusMessage::ReplyMessage)
            results.append({errorOf(QDBusError(reply)), {}});
        else
            results.append({AXError::success, reply.arguments()});
    }
    return results;
}

CallResult property(const ObjectRef& object, const QString& interface, const QString& name, int timeoutMs)
{
    CallResult result = call(object, properties, QStringLiteral("Get"), {interface, name}, timeoutMs);
    if (result.ok())
        result.arguments = {result.first().value<QDBusVariant>().variant()};
    return result;
}

Request propertiesRequest(const ObjectRef& object, const QString& interface)
{
    return {object, properties, QStringLiteral("GetAll"), {interface}};
}

std::optional<CallResult> propertyIn(const CallResult& answer, const QString& name)
{
    if (!answer.ok())
        return CallResult{answer.error, {}};
    QVariantMap map;
    answer.first().value<QDBusArgument>() >> map;
    const auto it = map.constFind(name);
    if (it == map.constEnd())
        return std::nullopt;
    const QVariant value = it->canConvert<QDBusVariant>() ? it->value<QDBusVariant>().variant() : *it;
    return CallResult{AXError::success, {value}};
}

ObjectRef objectOf(const QVariant& value)
{
    if (!value.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument argument = value.value<QDBusArgument>();
    QString bus;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> bus >> path;
    argument.endStructure();
    return {bus, path.path()};
}

QList<ObjectRef> objectsOf(const QVariant& value)
{
    QList<ObjectRef> objects;
    if (!value.canConvert<QDBusArgument>())
        return objects;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString bus;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> bus >> path;
        argument.endStructure();
        objects.append({bus, path.path()});
    }
    argument.endArray();
    return objects;
}

pid_t pidOf(const QString& bus, int timeoutMs)
{
    std::optional<QDBusConnection> c = connection();
    if (!c)
        return 0;
    Link& l = link();
    {
        std::lock_guard guard(l.mutex);
        if (auto it = l.pids.constFind(bus); it != l.pids.constEnd())
            return *it;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    message.setArguments({bus});
    const QDBusMessage reply = c->call(message, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    const pid_t pid = pid_t(reply.arguments().first().toUInt());
    std::lock_guard guard(l.mutex);
    l.pids.insert(bus, pid);
    return pid;
}

} // namespace platform::x11::atspi::AtspiBus

namespace platform::x11::atspi::AtspiBus {

QList<ObjectRef> applicationsOf(pid_t pid, int timeoutMs)
{
    QList<ObjectRef> applications;
    CallResult listed = call({registryService, rootPath}, accessible, QStringLiteral("GetChildren"), {}, timeoutMs);
    if (!listed.ok())
        return applications;
    for (const ObjectRef& application : objectsOf(listed.first())) {
        if (pidOf(application.bus, timeoutMs) == pid)
            applications.append(application);
    }
    return applications;
}

} // namespace platform::x11::atspi::AtspiBus
