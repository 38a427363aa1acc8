/*
 * Ignores both calls, so the change handler is never kept or called.
 */
#include "browser/NoWatchTabObserver.h"

void NoWatchTabObserver::watch(const WindowItem&, const QList<BrowserNavigationTarget>&, std::function<void()>) {}

void NoWatchTabObserver::forget(uint32_t) {}
