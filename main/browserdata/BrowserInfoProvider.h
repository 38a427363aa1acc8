#pragma once

#include "browserdata/SupportedBrowsers.h"
#include "platform/dispatch/Dispatcher.h"
#include "windows/BrowserNavigationSnapshot.h"
#include "windows/BrowserTab.h"
#include "windows/WindowItem.h"

#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <sys/types.h>

// Scans browser and sidebar windows and reports what it finds through callbacks
// on the main thread. A per-window result is delivered only while the request
// that produced it is still the window's latest one.
class BrowserInfoProvider {
public:
    struct HistoryEntry {
        QString title;
        QString url;
        friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
    };

    static constexpr platform::Seconds defaultRefreshDelay = 0.25;

    virtual ~BrowserInfoProvider() = default;

    // Whether the provider scans windows of this browser.
    static bool supports(const std::optional<QString>& bundleID) { return SupportedBrowsers::supports(bundleID); }

    // Scans the row's window after the delay; placeholders and rows of
    // applications it cannot scan are ignored.
    virtual void refresh(const WindowItem& row, platform::Seconds delay = defaultRefreshDelay) = 0;
    // Drops everything known and pending about the window.
    virtual void forget(uint32_t window) = 0;
    // Makes the next refresh resolve site icons anew.
    virtual void invalidateCache() = 0;

    std::function<void(uint32_t window, std::optional<QImage> icon)> onUpdate;
    std::function<void(uint32_t window, pid_t pid, QString token, std::optional<QImage> icon)> onTargetIcon;
    std::function<void(uint32_t window, QList<BrowserTab> tabs)> onTabs;
    std::function<void(uint32_t window, std::optional<BrowserNavigationSnapshot> snapshot)> onNavigation;
    std::function<void(pid_t pid, QList<HistoryEntry> entries)> onHistory;
};
