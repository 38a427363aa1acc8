#pragma once

#include "browser/BrowserTabObserver.h"

// A tab observer that watches nothing: without tab rows there is no selection to follow.
class NoWatchTabObserver final : public BrowserTabObserver {
public:
    void watch(const WindowItem& row, const QList<BrowserNavigationTarget>& targets,
               std::function<void()> onChange) override;
    void forget(uint32_t window) override;
};
