/*
 * Brings a chosen window to the front through accessibility calls on a serial queue. activate()
 * unhides a hidden application on the calling thread, then queues the work: make the application
 * frontmost, raise the window, and raise it again after a short delay. If the frontmost request
 * fails, the workspace is asked on the main thread to activate the application instead.
 */
#include "windows/WindowActivator.h"

#include "platform/workspace/Workspace.h"
#include "windows/AX.h"
#include "windows/AXErrorLogName.h"
#include "windows/ApplicationLogName.h"
#include "windows/LazyQueue.h"
#include "windows/Log.h"

namespace WindowActivator {

namespace {

using platform::Accessibility;
using platform::AXError;

const QString mainAttribute = QStringLiteral("AXMain");
const QString frontmostAttribute = QStringLiteral("AXFrontmost");
const QString raiseAction = QStringLiteral("AXRaise");
const QString frontmostFailedFormat = QStringLiteral("AX frontmost failed for %1: %2; activating app instead");

platform::Queue& queue()
{
    static LazyQueue queue(QStringLiteral("Pavrelle.activate"), platform::Qos::userInteractive);
    return queue.get();
}

void raise(const platform::Element& window)
{
    Accessibility::shared().set(window, mainAttribute, true);
    Accessibility::shared().perform(window, raiseAction);
}

} // namespace

void activate(const WindowItem& item)
{
    platform::Workspace& workspace = platform::Workspace::shared();
    const auto running = workspace.runningApplication(item.pid);
    if (running && running->hidden)
        workspace.unhide(item.pid);
    // The item is copied into the task, since the caller's reference may be gone by the time it
    // runs.
    queue().async([item, hasApplication = running.has_value()] {
        const AXError frontmost = Accessibility::shared().set(AX::app(item.pid), frontmostAttribute, true);
        raise(item.element);
        // Acted on only after the raise, so the window is raised even when the application could
        // not be made frontmost.
        if (frontmost != AXError::success) {
            Log::notice(Log::Category::windows,
                        frontmostFailedFormat.arg(applicationLogName(item.bundleID, item.pid), logName(frontmost)));
            if (hasApplication)
                platform::Dispatcher::shared().main().async([pid = item.pid] {
                    platform::Workspace::shared().activate(pid);
                });
        }
        queue().asyncAfter(secondRaiseDelay, [element = item.element] { raise(element); });
    });
}

} // namespace WindowActivator
