#pragma once

#include "platform/Shared.h"
#include "windows/WindowItem.h"

#include <functional>
#include <optional>

// Carries out what the switcher chose inside browsers and sidebar applications:
// raising a window and selecting a tab or group, opening a place, opening and
// closing tabs. Completions run on the main thread.
class BrowserNavigationActions : public platform::Shared<BrowserNavigationActions> {
public:
    using NewTabCompletion = std::function<void(std::optional<WindowItem>)>;
    using CloseTabCompletion = std::function<void(bool)>;

    virtual ~BrowserNavigationActions() = default;

    // Raises the row's window, then selects its tab or group or opens its place.
    virtual void activate(const WindowItem& item) = 0;
    // Makes every tab or group step that has not run yet do nothing.
    virtual void cancelPending() = 0;
    // Opens a tab beside the row's tab; the completion gets the new tab's row, or
    // none when no tab appeared or the row is not of a tab browser.
    virtual void newTab(const WindowItem& item, NewTabCompletion completion) = 0;
    // Closes the row's tab; the completion tells whether the tab went away.
    virtual void closeTab(const WindowItem& item, CloseTabCompletion completion) = 0;
};
