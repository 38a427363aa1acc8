#pragma once

#include "platform/Shared.h"
#include "platform/accessibility/Element.h"
#include "platform/dispatch/Dispatcher.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <variant>

namespace platform {

// Accessibility error codes, with the numbers macOS gives them: callers and log
// lines rely on the numbers (-25202 is a destroyed element, -25204 a time-out).
enum class AXError : int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    invalidObserver = -25203,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notificationUnsupported = -25207,
    notImplemented = -25208,
    notificationAlreadyRegistered = -25209,
    notificationNotRegistered = -25210,
    apiDisabled = -25211,
    noValue = -25212,
    parameterizedAttributeUnsupported = -25213,
    notEnoughPrecision = -25214,
};

// A value of a type the readers do not interpret (a range, a text marker, ...).
struct OpaqueValue {
    QString typeName;
    friend bool operator==(const OpaqueValue&, const OpaqueValue&) = default;
};

// An attribute value. Numbers are doubles; a boolean is its own kind, and readers
// that want a number's truth value accept both.
using AXValue = std::variant<QString, double, bool, Element, QList<Element>, QPointF, QSizeF, QUrl, OpaqueValue>;

// The result of reading one attribute: an error code and, on success, the value.
struct AXRead {
    AXError error = AXError::failure;
    std::optional<AXValue> value;
};

// The 20 bytes that name an element of another process to the remote-token constructor.
using RemoteToken = std::array<uint8_t, 20>;

// Receives one notification: the element it is about, its name, and the reference
// value given when it was registered (absent when none was given).
using ObserverCallback =
    std::function<void(const Element& element, const QString& notification, std::optional<uint64_t> refcon)>;

// Watches one process's elements. Notifications are delivered, one at a time and in
// the order they happened, on the run-loop thread the observer is scheduled on;
// before it is scheduled and after it is unscheduled none are delivered.
class AXObserver {
public:
    virtual ~AXObserver() = default;
    virtual AXError add(const Element& element, const QString& notification, std::optional<uint64_t> refcon) = 0;
    virtual AXError remove(const Element& element, const QString& notification) = 0;
    virtual void schedule(const std::shared_ptr<RunLoopThread>& thread) = 0;
    virtual void unschedule() = 0;
};

struct ObserverCreation {
    AXError error = AXError::failure;
    std::unique_ptr<AXObserver> observer; // present only on success
};

// Reading and driving other applications through their accessibility elements.
// Every call may block its caller until the application answers or the element's
// messaging time-out passes; it never blocks longer.
class Accessibility : public Shared<Accessibility> {
public:
    virtual ~Accessibility() = default;

    virtual Element systemWide() = 0;
    // A new element for the application's process; it has no time-out of its own.
    virtual Element application(pid_t pid) = 0;
    // Messaging time-out of this element; on the system-wide element, the default of
    // every element that has none of its own.
    virtual AXError setTimeout(const Element& element, Seconds timeout) = 0;

    virtual AXRead copy(const Element& element, const QString& attribute) = 0;
    virtual AXError set(const Element& element, const QString& attribute, const AXValue& value) = 0;
    virtual AXError perform(const Element& element, const QString& action) = 0;

    // The window server's number of a window element; absent when it cannot be told.
    virtual std::optional<uint32_t> windowNumber(const Element& element) = 0;
    // The process of the element's application; 0 when it cannot be told.
    virtual pid_t pid(const Element& element) = 0;
    // The element at a screen point (macOS screen coordinates) inside an application.
    virtual std::optional<Element> elementAt(const Element& application, QPointF point) = 0;

    // Makes an element from a remote token. Empty when the platform offers no such
    // constructor; the constructor yields no element for tokens that name nothing.
    virtual std::function<std::optional<Element>(const RemoteToken&)> remoteTokenConstructor() = 0;

    virtual ObserverCreation createObserver(pid_t pid, ObserverCallback callback) = 0;

    // Whether this process may use accessibility; `prompt` asks the user to allow it.
    virtual bool isTrusted(bool prompt) = 0;

    // The reads this thread makes from a begin to its end go together, as in one walk of a
    // part of a tree: the platform may answer an element's attributes from what it read
    // together with the element, a moment earlier in the pass, instead of asking its
    // application once more. Outside a pass every read asks. Passes nest.
    virtual void beginReadPass() {}
    virtual void endReadPass() {}
    // Inside a pass: reads the children of these elements together, and the pass answers each
    // one's "AXChildren" from that read, so that a walk opening several elements of one level
    // waits on their application once, not once per element. Outside a pass it does nothing.
    virtual void readChildrenAhead(const QList<Element>& parents) {}
};

} // namespace platform
