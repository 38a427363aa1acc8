/*
 * Records navigation requests and leaves their answers to the test. The object installs itself as
 * the navigation actions when made and installs null when destroyed. Completions for new tabs and
 * closed tabs wait in separate queues, and a finish call takes the front one and posts it to the
 * main queue.
 */
#include "support/SimBrowserNavigationActions.h"

#include "platform/dispatch/Dispatcher.h"

SimBrowserNavigationActions::SimBrowserNavigationActions() { install(this); }

SimBrowserNavigationActions::~SimBrowserNavigationActions() { install(nullptr); }

void SimBrowserNavigationActions::activate(const WindowItem& item) { activated.append(item); }

void SimBrowserNavigationActions::cancelPending() { ++cancelCount; }

void SimBrowserNavigationActions::newTab(const WindowItem& item, NewTabCompletion completion)
{
    newTabRequests.append(item);
    newTabs_.push_back(std::move(completion));
}

void SimBrowserNavigationActions::closeTab(const WindowItem& item, CloseTabCompletion completion)
{
    closeRequests.append(item);
    closes_.push_back(std::move(completion));
}

void SimBrowserNavigationActions::finishNewTab(std::optional<WindowItem> newRow)
{
    // A request must be open, since front on an empty deque is undefined. The completion leaves
    // the queue at once, so openNewTabs drops before it has run.
    NewTabCompletion completion = std::move(newTabs_.front());
    newTabs_.pop_front();
    platform::Dispatcher::shared().main().async([completion, newRow] { completion(newRow); });
}

void SimBrowserNavigationActions::finishClose(bool closed)
{
    // Has the same precondition: one close request must be waiting for each call.
    CloseTabCompletion completion = std::move(closes_.front());
    closes_.pop_front();
    platform::Dispatcher::shared().main().async([completion, closed] { completion(closed); });
}
