#pragma once

#include "platform/x11/atspi/AtspiBus.h"

#include <sys/types.h>

namespace platform::x11::atspi {

// One event an application sent on the accessibility bus, as the observers use it.
struct AtspiEvent {
    enum class Kind {
        selectionChanged,     // object:selection-changed on a container (a tab list)
        selectedStateChanged, // object:state-changed:selected on an item (a tab)
        nameChanged,          // object:property-change:accessible-name
        childRemoved,         // object:children-changed:remove; `child` is the one removed
        defunct,              // object:state-changed:defunct turned on
    };
    Kind kind;
    ObjectRef source;
    pid_t pid = 0;
    ObjectRef child;
};

} // namespace platform::x11::atspi
