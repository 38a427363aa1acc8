/*
 * Builds calls and property reads for the accessibility bus and turns the answers into errors,
 * object references and process ids. Single calls, including those made by the process lookups,
 * pass through callAll to the calling thread's connection. To read several properties in one round
 * trip, send propertiesRequest and pick each one out of the answer with propertyIn. The state
 * shared between threads is the table of process ids, which holds for one bus address at a time.
 */
#include "platform/x11/atspi/AtspiBus.h"

#include "platform/x11/atspi/AtspiThreadBus.h"

#include <QHash>
#include <QVariantMap>

#include <mutex>

namespace platform::x11::atspi::AtspiBus {

namespace {

const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");

const QString errorPrefix = QStringLiteral("org.freedesktop.DBus.Error.");
// A name that left the bus since it was read is one of these too.
const QStringList vanished{QStringLiteral("UnknownObject"), QStringLiteral("UnknownMethod"),
                           QStringLiteral("UnknownInterface"), QStringLiteral("ServiceUnknown"),
                           QStringLiteral("NameHasNoOwner")};
const QStringList unanswered{QStringLiteral("NoReply"), QStringLiteral("Timeout"), QStringLiteral("TimedOut")};

// The processes of the names on the bus at `address`.
struct Pids {
    // Guards both fields below; it is held for lookups and inserts, not while a call waits.
    std::mutex mutex;
    QString address;
    QHash<QString, pid_t> pids;
};

Pids& pids()
{
    static Pids p;
    return p;
}

} // namespace

AXError errorOf(const QString& name)
{
    if (!name.startsWith(errorPrefix))
        return AXError::failure;
    // For example, "org.freedesktop.DBus.Error.NoReply" leaves "NoReply", which becomes
    // cannotComplete. A name outside the prefix has already become a plain failure.
    const QStringView kind = QStringView(name).mid(errorPrefix.size());
    if (vanished.contains(kind))
        return AXError::invalidUIElement;
    if (unanswered.contains(kind))
        return AXError::cannotComplete;
    return AXError::failure;
}

CallResult call(const ObjectRef& object, const QString& interface, const QString& method,
                const QVariantList& arguments, int timeoutMs)
{
    // Relies on callAll giving one result per request, failed ones included.
    return callAll({{object, interface, method, arguments}}, timeoutMs).first();
}

QList<CallResult> callAll(const QList<Request>& requests, int timeoutMs)
{
    return AtspiThreadBus::callAll(requests, timeoutMs);
}

CallResult property(const ObjectRef& object, const QString& interface, const QString& name, int timeoutMs)
{
    return call(object, properties, QStringLiteral("Get"), {interface, name}, timeoutMs);
}

Request propertiesRequest(const ObjectRef& object, const QString& interface)
{
    return {object, properties, QStringLiteral("GetAll"), {interface}};
}

std::optional<CallResult> propertyIn(const CallResult& answer, const QString& name)
{
    // A failed GetAll passes its error on to each property asked of it, so an absent result means
    // just one thing: the object answered without that property.
    if (!answer.ok())
        return CallResult{answer.error, {}};
    const QVariantMap map = answer.first().toMap();
    const auto it = map.constFind(name);
    if (it == map.constEnd())
        return std::nullopt;
    return CallResult{AXError::success, {*it}};
}

ObjectRef objectOf(const QVariant& value)
{
    const QVariantList parts = value.toList();
    if (parts.size() != 2)
        return {};
    return {parts[0].toString(), parts[1].toString()};
}

QList<ObjectRef> objectsOf(const QVariant& value)
{
    QList<ObjectRef> objects;
    // An entry that is no reference stays in the list as a null one, so positions match the answer
    // and callers may need isNull.
    for (const QVariant& object : value.toList())
        objects.append(objectOf(object));
    return objects;
}

pid_t pidOf(const QString& bus, int timeoutMs)
{
    const std::optional<QString> address = AtspiThreadBus::address();
    if (!address)
        return 0;
    Pids& p = pids();
    {
        // The lock ends with this block, before the call below, so a slow bus does not hold up
        // other threads. Two threads may then ask for the same name at once, and both store the
        // same answer.
        std::lock_guard guard(p.mutex);
        // A bus that gives a name again is another bus.
        if (p.address != *address) {
            p.address = *address;
            p.pids.clear();
        }
        if (auto it = p.pids.constFind(bus); it != p.pids.constEnd())
            return *it;
    }
    const CallResult reply =
        call({busService, busPath}, busService, QStringLiteral("GetConnectionUnixProcessID"), {bus}, timeoutMs);
    // A failure is not remembered, so the next lookup asks again.
    if (!reply.ok())
        return 0;
    const pid_t pid = pid_t(reply.first().toUInt());
    std::lock_guard guard(p.mutex);
    // Another thread may have moved the table to a new bus during the call. The id is then still
    // returned but not stored, as the same name on the new bus can belong to another process.
    if (p.address == *address)
        p.pids.insert(bus, pid);
    return pid;
}

QList<ObjectRef> applicationsOf(pid_t pid, int timeoutMs)
{
    QList<ObjectRef> applications;
    CallResult listed = call({registryService, rootPath}, accessible, QStringLiteral("GetChildren"), {}, timeoutMs);
    if (!listed.ok())
        return applications;
    // The children of the registry's root are the applications. Each name not yet in the table
    // costs one more call with its own time-out; one whose process cannot be told yields 0 and so
    // does not match a real process id.
    for (const ObjectRef& application : objectsOf(listed.first())) {
        if (pidOf(application.bus, timeoutMs) == pid)
            applications.append(application);
    }
    return applications;
}

} // namespace platform::x11::atspi::AtspiBus
