/*
 * Opens a new tab and finds out which one came by comparing the strip before and after. The first
 * scan in start is kept as the baseline; then the request goes through a tab's context action, the
 * strip's own button, or the editor of a group that shows no tabs. All three ways meet in
 * requested, which begins the repeated checks of verify. A later activation, cancel or new-tab
 * request outdates the token, and the next step that checks it finishes without a tab. The queued
 * steps share one request, and its answer goes through deliver to the main dispatcher.
 */
#include "browser/AccessibilityNavigationActions.h"

#include "browser/BrowserNewTab.h"
#include "browser/BrowserTabClose.h"
#include "browser/ChromeSwitchUnit.h"
#include "windows/AX.h"
#include "windows/Log.h"


namespace {

using platform::AXError;
using platform::Element;
using Kind = BrowserNavigationTarget::Kind;

const QString roleAttribute = QStringLiteral("AXRole");
const QString windowAttribute = QStringLiteral("AXWindow");
const QString windowRole = QStringLiteral("AXWindow");
const QString pressAction = QStringLiteral("AXPress");
const QString showMenuAction = QStringLiteral("AXShowMenu");
const QString cancelAction = QStringLiteral("AXCancel");

platform::Accessibility& accessibility() { return platform::Accessibility::shared(); }

// The result points into the list passed in and is valid only as long as that list; null when no
// target passes the test.
const BrowserNavigationTarget* firstWhere(const QList<BrowserNavigationTarget>& targets,
                                          const std::function<bool(const BrowserNavigationTarget&)>& test)
{
    for (const BrowserNavigationTarget& target : targets) {
        if (test(target))
            return &target;
    }
    return nullptr;
}

// The windows the application shows, its popups (menus aside) included.
QList<Element> windowsOf(const Element& app)
{
    QList<Element> windows;
    for (const Element& child : AX::elements(app, QStringLiteral("AXChildren"))) {
        if (AX::string(child, roleAttribute) == windowRole)
            windows.append(child);
    }
    return windows;
}

} // namespace

// One new-tab request: every step runs on the navigation queue and ends it with `finish`.
struct AccessibilityNavigationActions::NewTabRequest {
    std::shared_ptr<State> state;
    int64_t token = 0;
    WindowItem item;
    NewTabCompletion completion;
    // The strip before anything is pressed. It is what later scans are compared with, and it is
    // handed to them as the previous list so that known targets keep their tokens.
    QList<BrowserNavigationTarget> initial;
    Element app;
    Element header;
    // The token of the collapsed group whose editor adds the tab.
    std::optional<QString> editedGroup;
    // Windows present before the group's menu action; a window outside this list counts as new in
    // editor.
    QList<Element> windowsBefore;

    using Self = std::shared_ptr<NewTabRequest>;

    bool valid() const { return state->isCurrent(token); }

    static void start(const Self& request)
    {
        // The request may have been outdated while it waited in the queue; then not even the scan
        // is made.
        if (!request->valid())
            return finish(request, std::nullopt);
        const std::optional<QList<BrowserNavigationTarget>> fresh = request->state->scan(request->item.element, {});
        if (!fresh)
            return finish(request, std::nullopt);
        request->initial = *fresh;
        // Without a target there is no tab or group to open beside, so the strip's own button is
        // used.
        if (!request->item.browserTarget)
            return pressStripButton(request);
        const BrowserNavigationTarget& wanted = *request->item.browserTarget;
        const BrowserNavigationTarget* found = firstWhere(*fresh, [&](const BrowserNavigationTarget& t) {
            return t.kind == wanted.kind && t.element == wanted.element;
        });
        if (!found || !request->valid())
            return finish(request, std::nullopt);
        if (found->kind == Kind::tab)
            return besideTab(request, found->element);
        // A group's tab beside which the new one opens inside the group; a group without
        // tabs in the strip opens its editor, which offers a new tab in the group.
        const BrowserNavigationTarget* member = firstWhere(*fresh, [&](const BrowserNavigationTarget& t) {
            return t.kind == Kind::tab && t.groupToken && *t.groupToken == found->token;
        });
        if (member)
            return besideTab(request, member->element);
        // Also decides how verify looks for the result: with a token set it asks addedToGroup for
        // that group, otherwise addedTab for the whole strip.
        request->editedGroup = found->token;
        openGroupEditor(request, found->element);
    }

    static void besideTab(const Self& request, const Element& tab)
    {
        // The validity test goes along with the action, so the request can be found outdated while
        // the action is still under way.
        BrowserTabClose::contextAction(
            tab, AX::app(request->item.pid), request->state->queue, {}, BrowserNewTab::matches,
            [request] { return request->valid(); }, [request](bool ok) { requested(request, ok); });
    }

    static void pressStripButton(const Self& request)
    {
        const std::optional<Element> button = BrowserNewTab::button(request->item.element, BrowserNewTab::stripButton);
        // Validity is asked after the button search, right before the press, so a request outdated
        // during the search opens no tab.
        if (!button || !request->valid())
            return finish(request, std::nullopt);
        requested(request, accessibility().perform(*button, pressAction) == AXError::success);
    }

    static void openGroupEditor(const Self& request, const Element& header)
    {
        request->app = AX::app(request->item.pid);
        request->header = header;
        // Must be taken before the menu action below; taken after it, the list could already hold
        // the editor, which would then never count as new.
        request->windowsBefore = windowsOf(request->app);
        const AXError shown = accessibility().perform(header, showMenuAction);
        // cannotComplete is not treated as a refusal, since the editor may have opened all the
        // same; the reads that follow settle it.
        if (shown != AXError::success && shown != AXError::cannotComplete)
            return finish(request, std::nullopt);
        editor(request, 0);
    }

    // Whether a window that came is the editor this request's header opened: it shows over
    // the item's browser window, next to the header.
    bool isOwnEditor(const Element& window) const
    {
        return AX::element(window, windowAttribute) == item.element && BrowserTabClose::opensAt(window, header, {});
    }

    // Looks for a new window with the group's new-tab button. The first read comes at once and the
    // others 0.05 s apart, so five reads span about 0.2 s. The list of new windows is built afresh
    // each time, as the editor may appear between two reads.
    static void editor(const Self& request, int attempt)
    {
        if (!request->valid())
            return finish(request, std::nullopt);
        QList<Element> came;
        for (const Element& window : windowsOf(request->app)) {
            if (!request->windowsBefore.contains(window))
                came.append(window);
        }
        for (const Element& window : came) {
            // The first button found ends the search even if its press fails; requested then
            // finishes without a tab.
            if (const std::optional<Element> button = BrowserNewTab::button(window, BrowserNewTab::groupButton))
                return requested(request, accessibility().perform(*button, pressAction) == AXError::success);
        }
        if (attempt + 1 < groupEditorReads) {
            request->state->queue->asyncAfter(groupEditorReadInterval, [request, attempt] { editor(request, attempt + 1); });
            return;
        }
        // Only the editor this request opened is closed; a window that came meanwhile for
        // another reason is left as it is.
        for (const Element& window : came) {
            if (request->isOwnEditor(window))
                accessibility().perform(window, cancelAction);
        }
        finish(request, std::nullopt);
    }

    // A true ok means only that the press or menu action was accepted. Whether a tab came is for
    // verify to find out, after a first pause that gives the strip time to change.
    static void requested(const Self& request, bool ok)
    {
        if (!ok)
            return finish(request, std::nullopt);
        request->state->queue->asyncAfter(newTabCheckInterval, [request] { verify(request, 0); });
    }

    // Compares the strip with the baseline up to newTabChecks times. With 9 checks 0.08 s apart,
    // attempts 0 to 8 run from about 0.08 s to 0.72 s after the request was accepted.
    static void verify(const Self& request, int attempt)
    {
        if (!request->valid())
            return finish(request, std::nullopt);
        const std::optional<QList<BrowserNavigationTarget>> fresh =
            request->state->scan(request->item.element, request->initial);
        // A strip that cannot be read is no failure here: it uses up one attempt and the next
        // check follows as usual.
        if (fresh) {
            std::optional<BrowserNavigationTarget> added = request->editedGroup
                ? BrowserNewTab::addedToGroup(request->initial, *fresh, *request->editedGroup)
                : BrowserNewTab::addedTab(request->initial, *fresh);
            if (added)
                return deliver(request, std::move(added));
        }
        if (attempt + 1 < newTabChecks) {
            request->state->queue->asyncAfter(newTabCheckInterval, [request, attempt] { verify(request, attempt + 1); });
            return;
        }
        finish(request, std::nullopt);
    }

    // The common end of a request without a tab. An outdated request is not logged, because it was
    // replaced or cancelled rather than failed, but its completion still runs.
    static void finish(const Self& request, std::optional<BrowserNavigationTarget> target)
    {
        if (!target && request->valid())
            Log::notice(Log::Category::navigation,
                        noNewTabPrefix + request->item.bundleID.value_or(QStringLiteral("?")) + QLatin1Char(')'));
        deliver(request, std::move(target));
    }

    static void deliver(const Self& request, std::optional<BrowserNavigationTarget> target)
    {
        // Stays empty when no tab came, and the completion receives that. Otherwise it is a copy
        // of the requested item, aimed at the new tab and without the peekMembers copied along.
        std::optional<WindowItem> row;
        if (target) {
            row = request->item;
            row->browserTarget = std::move(target);
            row->peekMembers.clear();
        }
        platform::Dispatcher::shared().main().async(
            [completion = request->completion, row = std::move(row)] { completion(row); });
    }
};

void AccessibilityNavigationActions::newTab(const WindowItem& item, NewTabCompletion completion)
{
    // Refused items are answered directly, before this method returns and without drawing a token,
    // so pending navigation goes on undisturbed.
    if (item.isFake || !ChromeSwitchUnits::supports(item.bundleID))
        return completion(std::nullopt);
    auto request = std::make_shared<NewTabRequest>();
    request->state = state_;
    // Drawing a token here outdates selections still waiting and any earlier new-tab request, even
    // before this one starts on the queue.
    request->token = state_->bump();
    request->item = item;
    request->completion = std::move(completion);
    state_->queue->async([request] { NewTabRequest::start(request); });
}
