#include "browser/WindowOnlyNavigationActions.h"

#include "windows/WindowActivator.h"

void WindowOnlyNavigationActions::activate(const WindowItem& item)
{
    // A target could only be selected inside the browser; raising its window is what is left.
    WindowItem window = item;
    window.browserTarget.reset();
    WindowActivator::activate(window);
}

void WindowOnlyNavigationActions::cancelPending() {}

void WindowOnlyNavigationActions::newTab(const WindowItem&, NewTabCompletion completion) { completion(std::nullopt); }

void WindowOnlyNavigationActions::closeTab(const WindowItem&, CloseTabCompletion completion) { completion(false); }
