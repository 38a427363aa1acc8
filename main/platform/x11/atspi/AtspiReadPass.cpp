/*
 * Keeps, separately for each thread, answers read ahead during a pass, so that later reads of the
 * same object need no new call. Passes nest by a depth count; keeping and finding do nothing while
 * it is 0.
 */
#include "platform/x11/atspi/AtspiReadPass.h"

#include <QHash>

namespace platform::x11::atspi::AtspiReadPass {

namespace {

struct Pass {
    int depth = 0;
    QHash<ObjectRef, Brought> brought;
    QHash<ObjectRef, AXRead> children;
};

// A pass belongs to the thread that reads: the same element read on another thread asks anew.
thread_local Pass pass;

template <class T>
void keepIn(QHash<ObjectRef, T>& kept, const ObjectRef& object, T value)
{
    if (pass.depth > 0)
        kept.insert(object, std::move(value));
}

template <class T>
const T* findIn(const QHash<ObjectRef, T>& kept, const ObjectRef& object)
{
    if (pass.depth == 0)
        return nullptr;
    const auto it = kept.constFind(object);
    // Points into the hash, so a later insert or the last end() can invalidate it.
    return it != kept.constEnd() ? &*it : nullptr;
}

} // namespace

void begin()
{
    ++pass.depth;
}

void end()
{
    // An unmatched end() must not take the depth to -1: the next begin() would only reach 0 and
    // open no pass.
    if (pass.depth > 0 && --pass.depth == 0) {
        pass.brought.clear();
        pass.children.clear();
    }
}

bool isOpen()
{
    return pass.depth > 0;
}

void keep(const ObjectRef& object, Brought brought)
{
    keepIn(pass.brought, object, std::move(brought));
}

const Brought* find(const ObjectRef& object)
{
    return findIn(pass.brought, object);
}

void keepChildren(const ObjectRef& parent, AXRead children)
{
    keepIn(pass.children, parent, std::move(children));
}

const AXRead* findChildren(const ObjectRef& parent)
{
    return findIn(pass.children, parent);
}

} // namespace platform::x11::atspi::AtspiReadPass
