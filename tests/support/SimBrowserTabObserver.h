#pragma once

#include "browser/BrowserTabObserver.h"

#include <QHash>
#include <QList>

// A tab observer whose selection changes the test announces.
class SimBrowserTabObserver final : public BrowserTabObserver {
public:
    SimBrowserTabObserver();
    ~SimBrowserTabObserver() override;

    void watch(const WindowItem& row, const QList<BrowserNavigationTarget>& targets,
               std::function<void()> onChange) override;
    void forget(uint32_t window) override;

    bool isWatching(uint32_t window) const { return handlers_.contains(window); }
    // The browser switched tabs in the window: calls its handler, when watched.
    void selectionChanged(uint32_t window);
    QList<uint32_t> forgotten;

private:
    QHash<uint32_t, std::function<void()>> handlers_;
};
