#pragma once

#include "platform/x11/atspi/AtspiBus.h"

#include <optional>

namespace platform::x11::atspi {

// The read passes of the calling thread (see `Accessibility::beginReadPass`) and, while one is
// open, the answers a children read brought along for each child it gave.
namespace AtspiReadPass {

struct Brought {
    CallResult states;
    // Asked only of the items of strips, lists and trees, whose names walks read next.
    std::optional<CallResult> name;
    std::optional<CallResult> description;
    // The answer to GetChildren, asked of every other child, which walks open next.
    std::optional<CallResult> children;
};

void begin();
// The last end of nested passes forgets what they brought.
void end();
bool isOpen();
// Kept only while a pass is open.
void keep(const ObjectRef& object, Brought brought);
// What was brought for the object in the open pass; null when nothing was.
const Brought* find(const ObjectRef& object);
// The children of a parent read in the open pass, which answer its next children reads;
// kept only while a pass is open.
void keepChildren(const ObjectRef& parent, AXRead children);
// Null when the pass read none for the parent.
const AXRead* findChildren(const ObjectRef& parent);

} // namespace AtspiReadPass

} // namespace platform::x11::atspi
