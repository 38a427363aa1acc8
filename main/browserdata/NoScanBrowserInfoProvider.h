#pragma once

#include "browserdata/BrowserInfoProvider.h"

// A provider that scans no window: every row is ignored, so the switcher lists
// plain windows only and never hears of tabs, places, history or site icons.
class NoScanBrowserInfoProvider final : public BrowserInfoProvider {
public:
    void refresh(const WindowItem& row, platform::Seconds delay = defaultRefreshDelay) override;
    void forget(uint32_t window) override;
    void invalidateCache() override;
};
