#include "platform/x11/atspi/AtspiReadPass.h"

#include <QHash>

namespace platform::x11::atspi::AtspiReadPass {

namespace {

struct Pass {
    int depth = 0;
    QHash<ObjectRef, Brought> brought;
};

// A pass belongs to the thread that reads: the same element read on another thread asks anew.
thread_local Pass pass;

} // namespace

void begin()
{
    ++pass.depth;
}

void end()
{
    if (pass.depth > 0 && --pass.depth == 0)
        pass.brought.clear();
}

bool isOpen()
{
    return pass.depth > 0;
}

void keep(const ObjectRef& object, Brought brought)
{
    if (isOpen())
        pass.brought.insert(object, std::move(brought));
}

const Brought* find(const ObjectRef& object)
{
    if (!isOpen())
        return nullptr;
    const auto it = pass.brought.constFind(object);
    return it != pass.brought.constEnd() ? &*it : nullptr;
}

} // namespace platform::x11::atspi::AtspiReadPass
