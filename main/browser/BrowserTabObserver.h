#pragma once

#include "platform/Shared.h"
#include "windows/BrowserNavigationTarget.h"
#include "windows/WindowItem.h"

#include <QList>

#include <cstdint>
#include <functional>

// Watches which tab a browser window has selected and calls back on the main
// thread when that changes.
class BrowserTabObserver : public platform::Shared<BrowserTabObserver> {
public:
    virtual ~BrowserTabObserver() = default;

    // Replaces the handler of the row's window and watches the tab targets.
    virtual void watch(const WindowItem& row, const QList<BrowserNavigationTarget>& targets,
                       std::function<void()> onChange) = 0;
    // Stops watching the window; a change call still waiting is dropped.
    virtual void forget(uint32_t window) = 0;
};
