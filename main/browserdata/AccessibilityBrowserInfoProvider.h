#pragma once

#include "browserdata/BrowserInfoProvider.h"

#include <QHash>
#include <QSet>

#include <memory>

// The provider of the running program: it reads the tab strips of supported browser
// windows through their accessibility trees, on its own serial queue, and hands the
// snapshots and tab lists to the main thread. Requests for one window share one
// generation: a newer request makes an older one's waiting scan and its deliveries
// void, and nothing in flight is cancelled.
class AccessibilityBrowserInfoProvider final : public BrowserInfoProvider {
public:
    static inline const QString queueLabel = QStringLiteral("Pavrelle.Browser");
    // The application attribute that names the toolkit a program's accessibility comes from.
    static inline const QString toolkitNameAttribute = QStringLiteral("AXToolkitName");
    static inline const QString chromiumToolkit = QStringLiteral("Chromium");

    AccessibilityBrowserInfoProvider();
    ~AccessibilityBrowserInfoProvider() override;

    void refresh(const WindowItem& row, platform::Seconds delay = defaultRefreshDelay) override;
    void forget(uint32_t window) override;
    void invalidateCache() override;

private:
    // What the queue keeps; touched on the queue only.
    struct QueueState {
        QHash<uint32_t, int64_t> generation;
        QHash<uint32_t, BrowserNavigationSnapshot> navigationByWindow;
        QHash<uint32_t, QList<BrowserTab>> tabsByWindow;
        // Browser processes already reported as having their accessibility off.
        QSet<pid_t> accessibilityOff;
    };
    struct Request {
        uint32_t window = 0;
        platform::Element element;
        QString bundleID;
        pid_t pid = 0;
        QString title;
        int64_t token = 0;
    };

    static void resolve(QueueState& state, const Request& request,
                        const std::weak_ptr<AccessibilityBrowserInfoProvider*>& provider);
    static void noteAccessibilityOff(QueueState& state, const Request& request);
    // Runs the delivery on the main thread while the request is still the window's latest.
    static void deliver(const std::weak_ptr<AccessibilityBrowserInfoProvider*>& provider, uint32_t window,
                        int64_t token, std::function<void(AccessibilityBrowserInfoProvider&)> delivery);

    std::shared_ptr<platform::Queue> queue_;
    std::shared_ptr<QueueState> state_;
    // Deliveries hold this weakly, so none reaches a provider that is gone.
    std::shared_ptr<AccessibilityBrowserInfoProvider*> self_;
    int64_t nextGeneration_ = 0;
    QHash<uint32_t, int64_t> deliveryGeneration_;
};
