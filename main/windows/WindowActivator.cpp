#include "windows/WindowActivator.h"

#include "platform/workspace/Workspace.h"
#include "windows/AX.h"
#include "windows/AXErrorLogName.h"
#include "windows/LazyQueue.h"
#include "windows/Log.h"

namespace WindowActivator {

namespace {

using platform::Accessibility;
using platform::AXError;

platform::Queue& queue()
{
    static LazyQueue queue(QStringLiteral("Pavrelle.activate"), platform::Qos::userInteractive);
    return queue.get();
}

void raise(const platform::Element& window)
{
    Accessibility::shared().set(window, QStringLiteral("AXMain"), true);
    Accessibility::shared().perform(window, QStringLiteral("AXRaise"));
}

QString applicationName(const WindowItem& item)
{
    return item.bundleID.value_or(QStringLiteral("pid %1").arg(item.pid));
}

} // namespace

void activate(const WindowItem& item)
{
    platform::Workspace& workspace = platform::Workspace::shared();
    const auto running = workspace.runningApplication(item.pid);
    if (running && running->hidden)
        workspace.unhide(item.pid);
    queue().async([item, hasApplication = running.has_value()] {
        const AXError frontmost = Accessibility::shared().set(AX::app(item.pid), QStringLiteral("AXFrontmost"), true);
        raise(item.element);
        if (frontmost != AXError::success) {
            Log::notice(Log::Category::windows, QStringLiteral("AX frontmost failed for %1: %2; activating app instead")
                                                    .arg(applicationName(item), logName(frontmost)));
            if (hasApplication)
                platform::Dispatcher::shared().main().async([pid = item.pid] {
                    platform::Workspace::shared().activate(pid);
                });
        }
        queue().asyncAfter(secondRaiseDelay, [element = item.element] { raise(element); });
    });
}

} // namespace WindowActivator
