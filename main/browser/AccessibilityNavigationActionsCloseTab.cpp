/*
 * Closes one tab and tells the completion whether it left the strip. After closeTab has turned
 * away unsuitable items, a shared request passes from start through the close callback to verify,
 * and report hands the answer to the main dispatcher. Each waiting step captures the request,
 * which keeps it alive until then.
 */
#include "browser/AccessibilityNavigationActions.h"

#include "browser/BrowserTabClose.h"
#include "browser/ChromeSwitchUnit.h"
#include "windows/AX.h"
#include "windows/Log.h"

#include <algorithm>

// One close request: it finds the tab in a fresh scan, closes it and watches the strip until
// the tab is gone. Later navigation does not make it stale.
struct AccessibilityNavigationActions::CloseTabRequest {
    std::shared_ptr<State> state;
    WindowItem item;
    CloseTabCompletion completion;
    platform::Element tab;

    using Self = std::shared_ptr<CloseTabRequest>;

    static void start(const Self& request)
    {
        // A strip that cannot be read counts as an empty one, so the tab is not found and the
        // request reports false without pressing anything.
        const QList<BrowserNavigationTarget> fresh = request->state->scan(request->item.element, {}).value_or(QList<BrowserNavigationTarget>());
        const platform::Element& wanted = request->item.browserTarget->element;
        const auto found = std::find_if(fresh.begin(), fresh.end(), [&](const BrowserNavigationTarget& target) {
            return target.kind == BrowserNavigationTarget::Kind::tab && target.element == wanted;
        });
        if (found == fresh.end())
            return report(request, false);
        request->tab = found->element;
        BrowserTabClose::close(request->tab, AX::app(request->item.pid), request->state->queue, {}, [request](bool pressed) {
            if (!pressed) {
                Log::notice(Log::Category::navigation, closeUnmatched);
                return report(request, false);
            }
            request->state->queue->asyncAfter(closeCheckInterval, [request] { verify(request, 0); });
        });
    }

    // Gone from the strip; or, when the strip cannot be read, gone with its window (its last tab closed).
    bool isGone() const
    {
        const std::optional<QList<BrowserNavigationTarget>> fresh = state->scan(item.element, {});
        if (!fresh)
            return !AX::isAlive(item.element);
        return std::none_of(fresh->begin(), fresh->end(), [&](const BrowserNavigationTarget& target) {
            return target.kind == BrowserNavigationTarget::Kind::tab && target.element == tab;
        });
    }

    // Checks until the tab is gone or closeChecks is used up. With 6 checks 0.1 s apart, attempts
    // 0 to 5 run from about 0.1 s to 0.6 s after the press, and the last one reports what it saw.
    static void verify(const Self& request, int attempt)
    {
        const bool gone = request->isGone();
        if (gone || attempt + 1 >= closeChecks)
            return report(request, gone);
        request->state->queue->asyncAfter(closeCheckInterval, [request, attempt] { verify(request, attempt + 1); });
    }

    static void report(const Self& request, bool closed)
    {
        platform::Dispatcher::shared().main().async([completion = request->completion, closed] { completion(closed); });
    }
};

void AccessibilityNavigationActions::closeTab(const WindowItem& item, CloseTabCompletion completion)
{
    // A refusal calls the completion directly, before this method returns, while a queued request
    // answers later through the main dispatcher. The target must be present because start
    // dereferences it.
    if (!ChromeSwitchUnits::supports(item.bundleID) || !item.browserTarget
        || item.browserTarget->kind == BrowserNavigationTarget::Kind::group)
        return completion(false);
    auto request = std::make_shared<CloseTabRequest>();
    request->state = state_;
    request->item = item;
    request->completion = std::move(completion);
    state_->queue->async([request] { CloseTabRequest::start(request); });
}
