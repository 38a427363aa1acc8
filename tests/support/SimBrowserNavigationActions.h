#pragma once

#include "browser/BrowserNavigationActions.h"

#include <QList>

#include <deque>

// Navigation actions that record what they are asked and answer new-tab and
// close-tab requests only when the test says how they end.
class SimBrowserNavigationActions final : public BrowserNavigationActions {
public:
    SimBrowserNavigationActions();
    ~SimBrowserNavigationActions() override;

    void activate(const WindowItem& item) override;
    void cancelPending() override;
    void newTab(const WindowItem& item, NewTabCompletion completion) override;
    void closeTab(const WindowItem& item, CloseTabCompletion completion) override;

    QList<WindowItem> activated;
    int cancelCount = 0;
    QList<WindowItem> newTabRequests;
    QList<WindowItem> closeRequests;

    // Ends the oldest open new-tab request on the main queue.
    void finishNewTab(std::optional<WindowItem> newRow);
    // Ends the oldest open close request on the main queue.
    void finishClose(bool closed);
    int openNewTabs() const { return int(newTabs_.size()); }
    int openCloses() const { return int(closes_.size()); }

private:
    std::deque<NewTabCompletion> newTabs_;
    std::deque<CloseTabCompletion> closes_;
};
