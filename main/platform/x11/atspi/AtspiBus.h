#pragma once

#include "platform/accessibility/Accessibility.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <sys/types.h>

namespace platform::x11::atspi {

// One object of another application's accessibility tree: the application's name on the
// accessibility bus and the object's path there.
struct ObjectRef {
    QString bus;
    QString path;
    bool isNull() const { return bus.isEmpty() || path.isEmpty() || path == QLatin1String("/org/a11y/atspi/null"); }
    friend bool operator==(const ObjectRef&, const ObjectRef&) = default;
};

inline size_t qHash(const ObjectRef& object, size_t seed = 0)
{
    return qHashMulti(seed, object.bus, object.path);
}

// One call to one object.
struct Request {
    ObjectRef object;
    QString interface;
    QString method;
    QVariantList arguments;
};

// The answer to one call: the reply's arguments as plain values (see SdBusValues), or why
// there is none.
struct CallResult {
    AXError error = AXError::failure;
    QVariantList arguments;
    bool ok() const { return error == AXError::success && !arguments.isEmpty(); }
    QVariant first() const { return arguments.value(0); }
};

// Calls to the applications on the desktop's accessibility bus (AT-SPI), over the calling
// thread's own connection (AtspiThreadBus); each call waits for its answer at most the
// time-out it is given (D-Bus itself would wait 25 s).
namespace AtspiBus {

inline const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
inline const QString action = QStringLiteral("org.a11y.atspi.Action");
inline const QString component = QStringLiteral("org.a11y.atspi.Component");
inline const QString document = QStringLiteral("org.a11y.atspi.Document");
inline const QString application = QStringLiteral("org.a11y.atspi.Application");
inline const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
inline const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

CallResult call(const ObjectRef& object, const QString& interface, const QString& method,
                const QVariantList& arguments, int timeoutMs);
// The calls, all sent before any answer is awaited, so that the waits overlap; the results in
// the order of `requests`.
QList<CallResult> callAll(const QList<Request>& requests, int timeoutMs);
// One property of the object.
CallResult property(const ObjectRef& object, const QString& interface, const QString& name, int timeoutMs);
// The request for all properties of one of the object's interfaces, and one property of its
// answer as the answer to reading that property alone; absent when the answer lacks it.
Request propertiesRequest(const ObjectRef& object, const QString& interface);
std::optional<CallResult> propertyIn(const CallResult& answer, const QString& name);

// The error a D-Bus error name stands for: a vanished object or application is an invalid
// element; an application that did not answer in time could not complete; anything else is
// a failure.
AXError errorOf(const QString& name);

// An object reference (so); a null reference when it is none.
ObjectRef objectOf(const QVariant& value);
// A list of object references a(so).
QList<ObjectRef> objectsOf(const QVariant& value);

// The process of an application on the bus, remembered per name (a bus never gives a name
// twice); 0 when the bus cannot tell.
pid_t pidOf(const QString& bus, int timeoutMs);
// The application objects that the process publishes (usually one).
QList<ObjectRef> applicationsOf(pid_t pid, int timeoutMs);

} // namespace AtspiBus

} // namespace platform::x11::atspi
