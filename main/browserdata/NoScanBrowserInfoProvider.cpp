/*
 * Leaves refreshing, forgetting and invalidating empty, so calling them does nothing.
 */
#include "browserdata/NoScanBrowserInfoProvider.h"

void NoScanBrowserInfoProvider::refresh(const WindowItem&, platform::Seconds) {}

void NoScanBrowserInfoProvider::forget(uint32_t) {}

void NoScanBrowserInfoProvider::invalidateCache() {}
