/*
 * Keeps one handler per window and calls it when a test announces a selection change, installed as
 * the tab observer while it lives.
 */
#include "support/SimBrowserTabObserver.h"

SimBrowserTabObserver::SimBrowserTabObserver() { install(this); }

SimBrowserTabObserver::~SimBrowserTabObserver() { install(nullptr); }

void SimBrowserTabObserver::watch(const WindowItem& row, const QList<BrowserNavigationTarget>&,
                                  std::function<void()> onChange)
{
    // Watching a window again replaces its earlier handler.
    handlers_.insert(row.id, std::move(onChange));
}

void SimBrowserTabObserver::forget(uint32_t window)
{
    handlers_.remove(window);
    forgotten.append(window);
}

void SimBrowserTabObserver::selectionChanged(uint32_t window)
{
    // An unwatched window yields an empty function, which is skipped. The handler is a copy, so it
    // may watch or forget the window while it runs.
    if (const auto handler = handlers_.value(window))
        handler();
}
