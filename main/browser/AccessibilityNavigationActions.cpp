/*
 * Raises the window of a chosen item and then, when the item names a tab or group, finds that
 * target again in a fresh scan and presses or expands it. The immediate part runs in activate;
 * schedule and select carry the delayed attempts on the navigation queue, and plan decides each
 * step from the scan and the attempt number alone. Queued steps hold the shared state, not the
 * object, and carry the token drawn at activation. Once a later bump has changed the generation, a
 * step that checks its token returns without a press, a log line or a sound.
 */
#include "browser/AccessibilityNavigationActions.h"

#include "browser/ChromeSwitchUnit.h"
#include "browser/SidebarSources.h"
#include "browser/SlackSidebar.h"
#include "browser/SyntheticOpener.h"
#include "platform/accessibility/Accessibility.h"
#include "platform/sound/Sound.h"
#include "platform/workspace/Workspace.h"
#include "windows/AX.h"
#include "windows/Log.h"
#include "windows/WindowActivator.h"

#include <algorithm>

namespace {

using platform::AXError;
using platform::Element;
using Kind = BrowserNavigationTarget::Kind;
using Plan = AccessibilityNavigationActions::SelectionPlan;

const QString pressAction = QStringLiteral("AXPress");
const QString valueAttribute = QStringLiteral("AXValue");
const QString expandedAttribute = QStringLiteral("AXExpanded");

const QString windowUnavailable = QStringLiteral("window unavailable");
const QString stripUnavailable = QStringLiteral("window or tab strip unavailable");
const QString targetGone = QStringLiteral("target no longer present");
const QString groupDidNotExpand = QStringLiteral("group did not expand");
const QString tabRefusedPress = QStringLiteral("tab did not accept press");

const QString roleAttribute = QStringLiteral("AXRole");
const QString positionAttribute = QStringLiteral("AXPosition");
const QString sizeAttribute = QStringLiteral("AXSize");
const QString parentAttribute = QStringLiteral("AXParent");
const QString rowRole = QStringLiteral("AXRow");

bool isSlack(const WindowItem& item) { return item.bundleID && SlackSidebar::bundles().contains(*item.bundleID); }

platform::Accessibility& accessibility() { return platform::Accessibility::shared(); }

// Returns the first match as a pointer into the list passed in, so the result must not outlive
// that list; null when nothing matches.
const BrowserNavigationTarget* findTarget(const QList<BrowserNavigationTarget>& targets, Kind kind,
                                          const std::function<bool(const BrowserNavigationTarget&)>& matches)
{
    for (const BrowserNavigationTarget& target : targets) {
        if (target.kind == kind && matches(target))
            return &target;
    }
    return nullptr;
}

// Expanding a group: its expanded state, or else a press, which toggles it.
bool expand(const Element& group)
{
    return accessibility().set(group, expandedAttribute, true) == AXError::success
        || accessibility().perform(group, pressAction) == AXError::success;
}

// Selecting a tab: a press, or else its value.
bool press(const Element& element)
{
    return accessibility().perform(element, pressAction) == AXError::success
        || accessibility().set(element, valueAttribute, true) == AXError::success;
}

} // namespace

// Advances the generation and returns it as the caller's token, which makes all tokens handed out
// before unequal to it. The lock is needed because bumps come from callers while the queue
// compares tokens.
int64_t AccessibilityNavigationActions::State::bump()
{
    std::lock_guard guard(lock);
    return ++generation;
}

bool AccessibilityNavigationActions::State::isCurrent(int64_t token)
{
    std::lock_guard guard(lock);
    return generation == token;
}

AccessibilityNavigationActions::AccessibilityNavigationActions(StripScan scan) : state_(std::make_shared<State>())
{
    state_->queue = platform::Dispatcher::shared().serial(queueLabel, platform::Qos::userInitiated);
    state_->scan = std::move(scan);
}

void AccessibilityNavigationActions::activate(const WindowItem& item)
{
    // Drawn before any early return, so an activation that only raises a window or opens an
    // address also outdates the steps still waiting from an earlier one.
    const int64_t token = state_->bump();
    WindowItem window = item;
    // The window is raised through a copy without its target; item keeps the target for the opener
    // and the queued steps.
    window.browserTarget.reset();
    if (!item.browserTarget)
        return WindowActivator::activate(window);
    const BrowserNavigationTarget& target = *item.browserTarget;
    // A page or channel opens by its address, in whichever window the application chooses.
    if (target.open)
        return SyntheticOpener::openURL(target.open->url, item.pid);
    WindowActivator::activate(window);
    if (isSlack(item) && target.kind == Kind::tab && !target.groupToken) {
        // Holds the state by shared pointer, so the opener can ask whether this activation is
        // still the latest even after this object is gone.
        const auto isCurrent = [state = state_, token] { return state->isCurrent(token); };
        const QString routing = SlackSidebar::routingTitle(target);
        if (const std::optional<uint16_t> key = SlackSidebar::fixedViewShortcut(routing))
            return SyntheticOpener::openSlackView(*key, item.pid, isCurrent);
        if (SlackSidebar::isDrafts(routing))
            return SyntheticOpener::openSlackDrafts(item.element, item.pid, isCurrent);
    }
    if (!ChromeSwitchUnits::supports(item.bundleID) && !SidebarSources::supports(item.bundleID))
        return;
    schedule(state_, firstStepDelay, item, 0, token);
}

// Nothing is taken off the queue: a waiting step still runs, finds its token outdated and returns.
void AccessibilityNavigationActions::cancelPending() { state_->bump(); }

// Chooses the next step without touching the application. A group resolves to its active tab, else
// its first tab, else an expansion. Only attempt 0 may expand, so a collapsed group whose tabs
// never show gives expand at 0, retry at 1, 2 and 3, and unavailable at 4, which is lastAttempt.
AccessibilityNavigationActions::SelectionPlan AccessibilityNavigationActions::plan(
    const BrowserNavigationTarget& target, const QList<BrowserNavigationTarget>& fresh, int attempt)
{
    const BrowserNavigationTarget* found =
        findTarget(fresh, target.kind, [&](const BrowserNavigationTarget& candidate) { return candidate.element == target.element; });
    if (!found)
        return {Plan::Kind::unavailable, {}};
    if (found->kind == Kind::tab) {
        // A tab of a collapsed group is not shown until its group is open.
        const BrowserNavigationTarget* group = found->groupToken
            ? findTarget(fresh, Kind::group, [&](const BrowserNavigationTarget& candidate) { return candidate.token == *found->groupToken; })
            : nullptr;
        // From attempt 1 on the tab is pressed even if its group still reads as collapsed, so a
        // group is not expanded twice for one selection.
        if (attempt == 0 && group && group->collapsed)
            return {Plan::Kind::expand, group->element};
        return {Plan::Kind::tab, found->element};
    }
    const BrowserNavigationTarget* firstTab = nullptr;
    for (const BrowserNavigationTarget& candidate : fresh) {
        // A tab outside any group has no groupToken, which compares unequal to every token, so it
        // is passed over here.
        if (candidate.kind != Kind::tab || candidate.groupToken != found->token)
            continue;
        // An active tab wins wherever it stands in the group; the first tab is used only after the
        // whole list has been searched.
        if (candidate.active)
            return {Plan::Kind::tab, candidate.element};
        if (!firstTab)
            firstTab = &candidate;
    }
    if (firstTab)
        return {Plan::Kind::tab, firstTab->element};
    // An open group without tabs gets neither an expansion nor, at attempt 0, a retry, and is
    // reported as unavailable at once.
    if (attempt == 0 && found->collapsed)
        return {Plan::Kind::expand, found->element};
    if (attempt >= 1 && attempt < lastAttempt)
        return {Plan::Kind::retry, {}};
    return {Plan::Kind::unavailable, {}};
}

void AccessibilityNavigationActions::schedule(const std::shared_ptr<State>& state, platform::Seconds delay,
                                              const WindowItem& item, int attempt, int64_t token)
{
    // The item is captured by value, so the waiting step does not depend on the caller's
    // reference.
    state->queue->asyncAfter(delay, [state, item, attempt, token] { select(state, item, attempt, token); });
}

// Runs one attempt on the navigation queue. The item must have a browserTarget, which is
// dereferenced unchecked; activate schedules only items that have one, and later attempts pass the
// same item on.
void AccessibilityNavigationActions::select(const std::shared_ptr<State>& state, const WindowItem& item, int attempt,
                                            int64_t token)
{
    if (!state->isCurrent(token))
        return;
    if (!AX::isAlive(item.element))
        return fail(windowUnavailable);
    // A sidebar's target keeps its token in the rescan, as the scan names places by position.
    const std::optional<QList<BrowserNavigationTarget>> fresh =
        SidebarSources::supports(item.bundleID)
            ? SidebarSources::scan(item.element, SidebarSources::style(item.bundleID), {*item.browserTarget})
            : state->scan(item.element, {});
    if (!fresh)
        return fail(stripUnavailable);
    // Checked again because a newer activation may have come during the scan, and its choice must
    // not be overridden by this press.
    if (!state->isCurrent(token))
        return;
    const SelectionPlan decision = plan(*item.browserTarget, *fresh, attempt);
    switch (decision.kind) {
    case SelectionPlan::Kind::expand:
        if (!expand(decision.element))
            return fail(groupDidNotExpand);
        // An expansion is planned only at attempt 0, so the attempt that follows is 1.
        return schedule(state, retryDelay, item, 1, token);
    case SelectionPlan::Kind::retry:
        return schedule(state, retryDelay, item, attempt + 1, token);
    case SelectionPlan::Kind::unavailable:
        return fail(targetGone);
    case SelectionPlan::Kind::tab:
        if (!pressElement(item, decision.element))
            fail(tabRefusedPress);
        return;
    }
}

// Slack's rows take clicks on a group inside them, or on the row itself; anything else takes
// a press, or else its value.
bool AccessibilityNavigationActions::pressElement(const WindowItem& item, const Element& element)
{
    // The order matters: the click is tried only when pressRow fails, and the general press below
    // only when both have failed.
    if (isSlack(item) && AX::string(element, roleAttribute) == rowRole
        && (SlackSidebar::pressRow(element) || clickSlackRow(element, item.pid)))
        return true;
    return press(element);
}

bool AccessibilityNavigationActions::clickSlackRow(const Element& row, pid_t pid)
{
    platform::Workspace& workspace = platform::Workspace::shared();
    // The click is meant for the application in front; if another one is there, the row is left to
    // the general press.
    if (workspace.frontmostPid() != pid)
        return false;
    const std::optional<platform::AXValue> position = AX::value(row, positionAttribute);
    const std::optional<platform::AXValue> size = AX::value(row, sizeAttribute);
    // get_if gives null when the attribute holds another type, so a missing and a mistyped value
    // both end in the return below.
    const QPointF* origin = position ? std::get_if<QPointF>(&*position) : nullptr;
    const QSizeF* extent = size ? std::get_if<QSizeF>(&*size) : nullptr;
    if (!origin || !extent || extent->width() <= 0 || extent->height() <= 0)
        return false;
    // Halfway down the row, and at most slackClickInset from its left edge. A row at (10, 100) of
    // 200 by 28 is clicked at (42, 114); one only 40 wide uses half its width, so x is 30.
    const QPointF point(origin->x() + std::min(extent->width() * 0.5, slackClickInset), origin->y() + extent->height() * 0.5);
    // The click goes to whatever is there: it must land on the row.
    std::optional<Element> at = accessibility().elementAt(AX::app(pid), point);
    // Step 0 compares the element under the point itself, then its parents, so up to eight
    // elements are compared with the row.
    for (int ancestor = 0; at && ancestor <= slackClickAncestors; ++ancestor) {
        // The front application is asked for again right before the click, as it may have changed
        // during the lookups above.
        if (*at == row)
            return workspace.frontmostPid() == pid && workspace.postClick(pid, point);
        at = AX::element(*at, parentAttribute);
    }
    return false;
}

void AccessibilityNavigationActions::fail(const QString& message)
{
    Log::notice(Log::Category::navigation, failurePrefix + message);
    // Failures arise on the navigation queue, so the sound is handed to the main dispatcher.
    platform::Dispatcher::shared().main().async([] { platform::Sound::shared().beep(); });
}
