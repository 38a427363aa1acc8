/*
 * Reads one window's sidebar into a list of navigation targets and hands the result to the
 * provider as a snapshot. The targets last stored for the window go into the next scan, and a read
 * that finds any replaces them. Slack's targets are built from the scan plus the window's title,
 * while other applications use the scan as it is.
 */
#include "browserdata/AccessibilityBrowserInfoProvider.h"

#include "browser/SidebarSources.h"
#include "browser/SlackSidebar.h"
#include "platform/workspace/Workspace.h"
#include "windows/AX.h"
#include "windows/Log.h"

namespace {
const QString sidebarReadPrefix = QStringLiteral("sidebar read ");
const QString sidebarUnreadablePrefix = QStringLiteral("sidebar unreadable ");
const QString focusedWindowAttribute = QStringLiteral("AXFocusedWindow");

// The window's title while the user looks at it: its application in front, it focused.
std::optional<QString> visitedTitle(const platform::Element& window, pid_t pid, const QString& title)
{
    if (platform::Workspace::shared().frontmostPid() != pid || AX::element(AX::app(pid), focusedWindowAttribute) != window)
        return std::nullopt;
    return title;
}
} // namespace

void AccessibilityBrowserInfoProvider::resolveSidebar(const Context& context, const Request& request)
{
    QueueState& state = *context.state;
    SidebarSources::enableAccessibility(request.pid);
    const auto known = state.navigationByWindow.constFind(request.window);
    const QList<BrowserNavigationTarget> previous =
        known == state.navigationByWindow.constEnd() ? QList<BrowserNavigationTarget>() : known->targets;
    const std::optional<QList<BrowserNavigationTarget>> scanned =
        SidebarSources::scan(request.element, SidebarSources::style(request.bundleID), previous);
    QList<BrowserNavigationTarget> targets;
    if (SlackSidebar::bundles().contains(request.bundleID)) {
        // A failed scan reaches Slack's builder as an empty list, and a missing title tells it
        // that the user is not looking at this window.
        targets = SidebarSources::slackTargets(request.element, visitedTitle(request.element, request.pid, request.title),
                                               scanned.value_or(QList<BrowserNavigationTarget>()));
        Log::count(Log::Category::windows, sidebarReadPrefix + request.bundleID);
    } else if (scanned) {
        targets = *scanned;
        Log::count(Log::Category::windows, sidebarReadPrefix + request.bundleID);
    } else {
        Log::count(Log::Category::windows, sidebarUnreadablePrefix + request.bundleID);
    }
    // Electron builds its tree only when asked to, as Chromium does.
    if (!scanned)
        noteAccessibilityOff(context, request);
    // When nothing is found, the stored snapshot stays for the next scan to build on, but the
    // callback still runs and gets nullopt.
    std::optional<BrowserNavigationSnapshot> snapshot;
    if (!targets.isEmpty()) {
        snapshot = BrowserNavigationSnapshot{request.pid, request.title, targets};
        state.navigationByWindow.insert(request.window, *snapshot);
    }
    const uint32_t window = request.window;
    // The lambda captures copies of the window number and the snapshot, so it does not depend on
    // the request or the shared state when it runs.
    deliver(context.provider, window, request.token, [window, snapshot](AccessibilityBrowserInfoProvider& self) {
        if (self.onNavigation)
            self.onNavigation(window, snapshot);
    });
}
