#pragma once

#include "browser/BrowserNavigationActions.h"
#include "platform/accessibility/Element.h"
#include "platform/dispatch/Dispatcher.h"
#include "windows/BrowserNavigationTarget.h"

#include <QList>

#include <memory>
#include <mutex>

// Carries out a committed tab or group of a browser window through accessibility: the
// window is raised at once; a moment later, on the navigation queue, the target is found
// again in a fresh scan of the window's tab strip and pressed, a collapsed group being
// expanded first. Places of Slack, Claude and Figma are found again in a fresh scan of
// the sidebar and pressed the same way; a place that opens by address, and Slack's fixed
// views, go to the synthetic opener. Every activation and cancel makes the steps still
// waiting stale. A failure is logged and answered with the alert sound.
// It also opens a new tab beside a tab, inside a group or at the end of the strip and tells
// which tab came, and closes a tab and tells whether it went; both watch the strip for the
// effect. A new tab is made stale like a selection; a close runs to its end.
class AccessibilityNavigationActions final : public BrowserNavigationActions {
public:
    // The targets of the window's tab strip in strip order, or none when it cannot be read.
    // A target keeps the token of its equal in `previous`.
    using StripScan = std::function<std::optional<QList<BrowserNavigationTarget>>(
        const platform::Element& window, const QList<BrowserNavigationTarget>& previous)>;

    // What one selection attempt does.
    struct SelectionPlan {
        enum class Kind { tab, expand, retry, unavailable };
        Kind kind = Kind::unavailable;
        platform::Element element; // the element to press or expand
    };

    static inline const QString queueLabel = QStringLiteral("Pavrelle.browser-navigation");
    static constexpr platform::Seconds firstStepDelay = 0.08;
    static constexpr platform::Seconds retryDelay = 0.12;
    // Attempts after a group's expansion that still look for its tabs.
    static constexpr int lastAttempt = 4;
    static inline const QString failurePrefix = QStringLiteral("tab selection failed: ");

    // After the control that opens a tab is pressed, the strip is read this often, this far
    // apart, for the tab that came.
    static constexpr platform::Seconds newTabCheckInterval = 0.08;
    static constexpr int newTabChecks = 9;
    // Reads of the application for the editor that a group header opens, this far apart.
    static constexpr int groupEditorReads = 5;
    static constexpr platform::Seconds groupEditorReadInterval = 0.05;
    static inline const QString noNewTabPrefix = QStringLiteral("new tab: no new tab observed (");
    // After a tab's close control is pressed, the strip is read this often, this far apart,
    // until the tab is gone.
    static constexpr platform::Seconds closeCheckInterval = 0.1;
    static constexpr int closeChecks = 6;
    static inline const QString closeUnmatched = QStringLiteral("close tab: no close control or menu item matched");
    // A Slack row that takes no press is clicked at most this far into its left part, where
    // its name is, and only when the element there is the row or one of this many of its
    // nearest ancestors.
    static constexpr double slackClickInset = 32;
    static constexpr int slackClickAncestors = 7;

    explicit AccessibilityNavigationActions(StripScan scan);

    void activate(const WindowItem& item) override;
    void cancelPending() override;
    void newTab(const WindowItem& item, NewTabCompletion completion) override;
    void closeTab(const WindowItem& item, CloseTabCompletion completion) override;

    static SelectionPlan plan(const BrowserNavigationTarget& target, const QList<BrowserNavigationTarget>& fresh,
                              int attempt);

private:
    struct State {
        std::mutex lock;
        int64_t generation = 0;
        std::shared_ptr<platform::Queue> queue;
        StripScan scan;

        int64_t bump();
        bool isCurrent(int64_t token);
    };

    static void schedule(const std::shared_ptr<State>& state, platform::Seconds delay, const WindowItem& item,
                         int attempt, int64_t token);
    static void select(const std::shared_ptr<State>& state, const WindowItem& item, int attempt, int64_t token);
    static bool pressElement(const WindowItem& item, const platform::Element& element);
    static bool clickSlackRow(const platform::Element& row, pid_t pid);
    static void fail(const QString& message);

    struct NewTabRequest;
    struct CloseTabRequest;

    std::shared_ptr<State> state_;
};
