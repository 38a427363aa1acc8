/*
 * Builds the rows the switcher starts from, with one tile per process. Listed windows supply the
 * first tiles, regular running applications without one fill in the rest, and the result is
 * stripped of removed rows, sorted by recency and ordered with pinned applications first. The
 * opening list also puts the frontmost process ahead of the pins and is cut to the display limit.
 */
#include "switcher/controller/SwitcherController.h"

#include "browser/BrowserTabSupport.h"
#include "browser/SidebarSources.h"
#include "platform/accessibility/Accessibility.h"
#include "platform/workspace/Workspace.h"
#include "switcher/CandidateBlocks.h"
#include "switcher/CandidateDisplayLimit.h"

#include <QSet>

namespace {

const QString unnamedApplication = QStringLiteral("App");

WindowItem applicationTile(const platform::RunningApplication& application)
{
    WindowItem tile;
    tile.pid = application.pid;
    tile.appName = application.localizedName.value_or(application.bundleIdentifier.value_or(unnamedApplication));
    tile.bundleID = application.bundleIdentifier;
    tile.element = platform::Accessibility::shared().application(application.pid);
    tile.representsApp = true;
    return tile;
}

} // namespace

SwitcherController::Rows SwitcherController::applicationCandidates() const
{
    Rows rows;
    QSet<pid_t> seen;
    // The first unsuppressed window met for a process becomes its tile, so the order of items_
    // decides which window stands for it. A process whose windows are suppressed can still get a
    // tile from the loop over running applications.
    for (const WindowItem& window : items_) {
        if (suppressedWindows_.contains(window.id) || seen.contains(window.pid))
            continue;
        seen.insert(window.pid);
        rows.push_back(window);
    }
    platform::Workspace& workspace = platform::Workspace::shared();
    const pid_t own = workspace.ownPid();
    for (const platform::RunningApplication& application : workspace.runningApplications()) {
        if (!application.regular || application.pid == own || seen.contains(application.pid))
            continue;
        seen.insert(application.pid);
        rows.push_back(applicationTile(application));
    }
    // Tiles copied from windows need the flag too, or the window commands would treat them as
    // plain windows.
    for (WindowItem& row : rows)
        row.representsApp = true;
    return rows;
}

SwitcherController::Rows SwitcherController::candidates() const
{
    Rows tiles;
    for (WindowItem& tile : applicationCandidates()) {
        if (!isRemoved(tile))
            tiles.push_back(std::move(tile));
    }
    return CandidateBlocks::pinnedFirst(recency_.sorted(tiles, navigationByWindow_), pinnedApps());
}

SwitcherController::Rows SwitcherController::initialCandidates()
{
    Rows tiles = candidates();
    if (const std::optional<pid_t> front = frontmostPID()) {
        const auto found =
            std::find_if(tiles.begin(), tiles.end(), [&](const WindowItem& tile) { return tile.pid == *front; });
        // With tiles A, B, C, D and C in front, the rotation gives C, A, B, D, so the others keep
        // their order.
        if (found != tiles.end() && found != tiles.begin())
            std::rotate(tiles.begin(), found, found + 1);
    }
    // Counted before the cut, so the total includes tiles left out of the list.
    candidateTotalCount_ = int(tiles.size());
    if (tiles.size() > size_t(CandidateDisplayLimit::maximum))
        tiles.resize(CandidateDisplayLimit::maximum);
    return tiles;
}

bool SwitcherController::supportsTabs(const std::optional<QString>& bundleID)
{
    return BrowserTabSupport::supports(bundleID);
}

bool SwitcherController::canRefreshBrowser(const std::optional<QString>& bundleID)
{
    return BrowserInfoProvider::supports(bundleID) || SidebarSources::supports(bundleID);
}
