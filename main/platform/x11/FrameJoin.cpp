/*
 * Gathers the window-like accessible objects of a process over the bus, picks the one that matches
 * an X window and remembers the pair. frameOf() looks in the shared cache first, then has
 * framesOf() collect candidates and choose() decide by name, position and size. The cache's mutex
 * is not held during bus calls, so a slow application does not block lookups of other windows.
 * Only successful joins are stored; a window without a match is looked for again on the next call.
 */
#include "platform/x11/FrameJoin.h"

#include "platform/x11/ClientReader.h"
#include "platform/x11/ScreenCoordinates.h"
#include "platform/x11/atspi/AtspiReader.h"
#include "platform/x11/atspi/AtspiRoles.h"

#include <QHash>

#include <mutex>

namespace platform::x11::FrameJoin {

namespace {

using atspi::AtspiBus::call;
using atspi::AtspiBus::property;
using atspi::CallResult;
using atspi::ObjectRef;

// A frame drawn inside a window's decorations may stand a few pixels off its edges.
constexpr double kEdgeTolerance = 2;

struct Joins {
    std::mutex mutex;
    // Keyed by window and process: a window number may come back for another process.
    QHash<std::pair<xcb_window_t, pid_t>, ObjectRef> frames;
};

// Made on first use; the language guarantees that threads arriving together make only one.
Joins& joins()
{
    static Joins j;
    return j;
}

struct Candidate {
    ObjectRef object;
    QString name;
    // Absent when the bus gives no extents; such a candidate can be chosen only by its name.
    std::optional<QRectF> extents;
};

QList<ObjectRef> childrenOf(const ObjectRef& object, int timeoutMs)
{
    CallResult result = call(object, atspi::AtspiBus::accessible, QStringLiteral("GetChildren"), {}, timeoutMs);
    // A failed call counts as having no children, so an application that does not answer is passed
    // over.
    return result.ok() ? atspi::AtspiBus::objectsOf(result.first()) : QList<ObjectRef>{};
}

std::optional<QRectF> extentsOf(const ObjectRef& object, int mainScreenHeight, int timeoutMs)
{
    const auto [error, rect] = atspi::AtspiReader::extents(object, timeoutMs);
    if (error != AXError::success)
        return std::nullopt;
    // Brought from X coordinates into those liesWithin() compares with the window's frame.
    return ScreenCoordinates::fromX(rect, mainScreenHeight);
}

// Each bus call gets the full timeoutMs, so the whole search can take many times that for a
// process with several frames.
QList<Candidate> framesOf(pid_t pid, int mainScreenHeight, int timeoutMs)
{
    QList<Candidate> frames;
    for (const ObjectRef& application : atspi::AtspiBus::applicationsOf(pid, timeoutMs)) {
        for (const ObjectRef& child : childrenOf(application, timeoutMs)) {
            CallResult role = call(child, atspi::AtspiBus::accessible, QStringLiteral("GetRole"), {}, timeoutMs);
            if (!role.ok() || !atspi::AtspiRole::isWindow(int(role.first().toUInt())))
                continue;
            // A frame whose name cannot be read stays in the list with an empty one, as it may
            // still be chosen by position.
            CallResult name = property(child, atspi::AtspiBus::accessible, QStringLiteral("Name"), timeoutMs);
            frames.append({child, name.ok() ? name.first().toString() : QString(),
                           extentsOf(child, mainScreenHeight, timeoutMs)});
        }
    }
    return frames;
}

// The window is widened by the tolerance on each side: one spanning 100 to 500 across accepts a
// frame spanning 98 to 502. Unknown or empty extents never match.
bool liesWithin(const Candidate& frame, const ClientInfo& window)
{
    if (!frame.extents || !window.frame || frame.extents->isEmpty())
        return false;
    return window.frame->adjusted(-kEdgeTolerance, -kEdgeTolerance, kEdgeTolerance, kEdgeTolerance)
        .contains(*frame.extents);
}

// Reads the extents unchecked, so it may be called only for a frame that has passed liesWithin().
double area(const Candidate& frame) { return frame.extents->width() * frame.extents->height(); }

std::optional<ObjectRef> choose(const QList<Candidate>& frames, const ClientInfo& window)
{
    QList<Candidate> named;
    for (const Candidate& frame : frames) {
        if (window.title && !window.title->isEmpty() && frame.name == *window.title)
            named.append(frame);
    }
    // A single match by name is taken without looking at its position, so it works even where
    // extents are absent.
    if (named.size() == 1)
        return named.first().object;
    // A browser names its frame with more than its window title at times (Chromium adds
    // "- Pinned" while a pinned tab is shown), and its popups are frames that lie within the
    // window too: the window's own frame is the one that fills it.
    const QList<Candidate>& among = named.isEmpty() ? frames : named;
    std::optional<Candidate> largest;
    bool tied = false;
    for (const Candidate& frame : among) {
        if (!liesWithin(frame, window))
            continue;
        // A tie counts only at the largest size: two frames of 800x600 set tied, and a third of
        // 810x600 becomes the largest and clears it.
        if (largest && area(frame) == area(*largest)) {
            tied = true;
        } else if (!largest || area(frame) > area(*largest)) {
            largest = frame;
            tied = false;
        }
    }
    if (!largest || tied)
        return std::nullopt; // two frames in one place: no way to tell them apart
    return largest->object;
}

} // namespace

std::optional<ObjectRef> frameOf(const ClientInfo& window, int mainScreenHeight, int timeoutMs)
{
    if (!window.pid)
        return std::nullopt;
    const std::pair key{window.window, *window.pid};
    Joins& j = joins();
    {
        std::lock_guard guard(j.mutex);
        if (auto it = j.frames.constFind(key); it != j.frames.constEnd())
            return *it;
    }
    // Two threads that both miss the cache each ask the bus; the later insert then replaces the
    // earlier one.
    const std::optional<ObjectRef> frame = choose(framesOf(*window.pid, mainScreenHeight, timeoutMs), window);
    if (frame) {
        std::lock_guard guard(j.mutex);
        j.frames.insert(key, *frame);
    }
    return frame;
}

std::optional<ObjectRef> frameOf(Connection& c, xcb_window_t window, int timeoutMs)
{
    const ClientInfo described = ClientReader(c).describe({window}).value(0);
    if (!described.exists)
        return std::nullopt;
    return frameOf(described, c.rootSize().height(), timeoutMs);
}

void forget(xcb_window_t window)
{
    Joins& j = joins();
    std::lock_guard guard(j.mutex);
    // The caller gives no process, so the entries of every process for this window number go.
    j.frames.removeIf([window](const auto& entry) { return entry.key().first == window; });
}

} // namespace platform::x11::FrameJoin
