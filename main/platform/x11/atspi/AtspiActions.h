#pragma once

#include "platform/accessibility/Accessibility.h"
#include "platform/x11/atspi/AtspiElement.h"

namespace platform::x11::atspi {

// Drives an element inside a window through its AT-SPI actions. Every call to the
// application waits at most `timeoutMs`.
namespace AtspiActions {

// "AXPress" does the first of the object's actions that presses it; "AXShowMenu" opens its
// context menu.
AXError perform(const AtspiElement& element, const QString& action, int timeoutMs);
// "AXValue" and "AXSelected" (true) select a tab by pressing it; "AXExpanded" and
// "AXDisclosing" press a header that is not yet in the state asked for.
AXError set(const AtspiElement& element, const QString& attribute, const AXValue& value, int timeoutMs);

} // namespace AtspiActions

} // namespace platform::x11::atspi
