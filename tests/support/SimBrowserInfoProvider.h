#pragma once

#include "browserdata/BrowserInfoProvider.h"

#include <QHash>
#include <QList>

// A browser provider that records its requests and delivers what the test hands
// it. Each refresh starts a new generation for its window; a delivery made for
// an older generation is dropped, as a stale scan result would be.
class SimBrowserInfoProvider final : public BrowserInfoProvider {
public:
    struct Request {
        WindowItem row;
        platform::Seconds delay;
    };

    void refresh(const WindowItem& row, platform::Seconds delay = defaultRefreshDelay) override;
    void forget(uint32_t window) override;
    void invalidateCache() override;
    // Recorded; the test completes it with `finishIconRefresh`.
    void refreshOpenTabIcons(const std::vector<WindowItem>& items, bool allowNetwork,
                             IconRefreshCompletion completion) override;
    void finishIconRefresh(IconRefreshCounts counts);

    QList<Request> requests;
    QList<uint32_t> forgotten;
    int invalidations = 0;
    struct IconRefresh {
        std::vector<WindowItem> items;
        bool allowNetwork = false;
        IconRefreshCompletion completion;
    };
    QList<IconRefresh> iconRefreshes;

    // The window's current generation; 0 when none was requested or it was forgotten.
    int generation(uint32_t window) const { return generations_.value(window); }

    // Deliveries on the main queue; `generation` defaults to the window's current one. The
    // provider must outlive what the main queue still holds for it.
    void deliverNavigation(uint32_t window, std::optional<BrowserNavigationSnapshot> snapshot,
                           std::optional<int> generation = std::nullopt);
    void deliverTabs(uint32_t window, QList<BrowserTab> tabs, std::optional<int> generation = std::nullopt);
    void deliverTargetIcon(uint32_t window, pid_t pid, QString token, std::optional<QImage> icon,
                           std::optional<int> generation = std::nullopt);
    void deliverWindowIcon(uint32_t window, std::optional<QImage> icon, std::optional<int> generation = std::nullopt);
    void deliverHistory(pid_t pid, QList<HistoryEntry> entries);

private:
    bool isCurrent(uint32_t window, int generation) const;
    // Runs the task on the main queue unless a newer request for the window has started by then.
    void deliverForWindow(uint32_t window, std::optional<int> generation, platform::Task task);
    QHash<uint32_t, int> generations_;
    int counter_ = 0;
};
