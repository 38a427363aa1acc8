#pragma once

#include "platform/accessibility/Accessibility.h"
#include "platform/x11/atspi/AtspiElement.h"

#include <QPoint>
#include <QRect>
#include <QString>

namespace platform::x11::atspi {

// Reads the accessibility attributes of an element inside a window from its AT-SPI object.
// Every call to the application waits at most `timeoutMs`.
namespace AtspiReader {

AXRead copy(const AtspiElement& element, const QString& attribute, int timeoutMs);
// An object whose children are read, as elements of the process `pid` below the X window
// `window`. `role` is the object's AT-SPI role, or AtspiElement::kUnknownRole when it was not read.
struct Parent {
    ObjectRef object;
    int role = AtspiElement::kUnknownRole;
    pid_t pid = 0;
    xcb_window_t window = XCB_WINDOW_NONE;
};
// The children of an object that are shown or only scrolled out of sight (AT-SPI also lists
// the hidden ones); in a read pass, those it read ahead.
AXRead children(const ObjectRef& object, int role, pid_t pid, xcb_window_t window, int timeoutMs);
// The children of each parent as `children` gives them, read together: each step of the read
// asks the application once for all parents.
QList<AXRead> childrenOfEach(const QList<Parent>& parents, int timeoutMs);
// In a read pass, reads the children of the parents it has not read yet together and keeps
// them for the pass's children reads; outside a pass it does nothing.
void readChildrenAhead(const QList<Parent>& parents, int timeoutMs);
// The object's AT-SPI role, read once per handle.
std::optional<int> role(const AtspiElement& element, int timeoutMs);
// The object's states as one bit set (AtspiState numbers), or the error that kept them.
struct States {
    AXError error = AXError::failure;
    quint64 bits = 0;
    bool has(int state) const { return (bits >> state) & 1; }
};
States states(const ObjectRef& object, int timeoutMs);
// Where the object is on screen, in X's coordinates, or the error that kept it.
std::pair<AXError, QRect> extents(const ObjectRef& object, int timeoutMs);
// The deepest object of the process's shown windows under a point of the screen; absent when
// none of them lies there.
std::optional<ObjectRef> objectAt(pid_t pid, QPoint point, int timeoutMs);
// The rectangle of a GetExtents answer.
std::pair<AXError, QRect> extentsOf(const CallResult& result);
// The states in the answer to GetState.
States statesOf(const CallResult& result);

} // namespace AtspiReader

} // namespace platform::x11::atspi
