#pragma once

#include "browser/BrowserNavigationActions.h"

// Navigation for a program that knows no tabs or places: a committed row only
// raises its window, and tab requests fail at once.
class WindowOnlyNavigationActions final : public BrowserNavigationActions {
public:
    void activate(const WindowItem& item) override;
    // Nothing is ever scheduled, so there is nothing to make stale.
    void cancelPending() override;
    void newTab(const WindowItem& item, NewTabCompletion completion) override;
    void closeTab(const WindowItem& item, CloseTabCompletion completion) override;
};
