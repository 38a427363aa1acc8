#pragma once

#include "platform/accessibility/Accessibility.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <sys/types.h>
#include <utility>

// Stateless readers and tests of other applications' accessibility elements. A
// failed read yields an absent value, an empty list or false; nothing throws.
namespace AX {

using platform::AXValue;
using platform::Element;

// Messaging time-out set on the application elements made here and on the system-wide element.
constexpr platform::Seconds timeout = 0.25;
// Time-out of each element made from a remote token, so that a dead one costs little.
constexpr platform::Seconds remoteElementTimeout = 0.05;
// Element numbers tried per remote-token search unless the caller says otherwise.
constexpr uint64_t defaultMaximumElements = 1000;

void configureGlobalTimeout();
Element app(pid_t pid);

std::optional<AXValue> value(const Element& element, const QString& attribute);
std::optional<QString> string(const Element& element, const QString& attribute);
// A number's truth value: any number other than zero is true.
std::optional<bool> boolean(const Element& element, const QString& attribute);
// The same of a value already read; absent for a value that is no number.
std::optional<bool> truth(const std::optional<AXValue>& value);
std::optional<Element> element(const Element& element, const QString& attribute);
QList<Element> elements(const Element& element, const QString& attribute);

// One pass of reads on this thread (see `Accessibility::beginReadPass`) of the installed
// accessibility, for as long as it lives. Without one installed there is no pass: a walk given
// readers of its own (a tool's, a test's) still reads, each read asking.
class ReadPass {
public:
    ReadPass();
    ~ReadPass();
    ReadPass(const ReadPass&) = delete;
    ReadPass& operator=(const ReadPass&) = delete;

    // See `Accessibility::readChildrenAhead`; nothing when the pass began none.
    void readChildrenAhead(const QList<Element>& parents) const;

private:
    // The pass ends where it began; null when it began none.
    platform::Accessibility* accessibility_;
};

// The window number; absent when it cannot be read or reads as 0.
std::optional<uint32_t> windowID(const Element& element);
// 0 when the platform cannot tell.
pid_t pid(const Element& element);
// False only when the element is known to be destroyed; a busy application's element is alive.
bool isAlive(const Element& element);
bool isStandardWindow(const Element& element);

struct RemoteTokenSearch {
    QList<std::pair<uint32_t, Element>> found; // in the order found
    // The deadline ended the search before every element number was tried: the wanted
    // numbers it did not find may still exist.
    bool stoppedByDeadline = false;
};

// Finds the elements of windows that the application's element tree does not offer,
// such as windows on other Spaces, by trying the remote tokens of its element numbers.
RemoteTokenSearch windowsByRemoteToken(pid_t pid, const QSet<uint32_t>& wanting, platform::Seconds budget,
                                       uint64_t maximumElements = defaultMaximumElements);

} // namespace AX
