#pragma once

#include "browserdata/BrowserInfoProvider.h"
#include "browserdata/SiteIconCache.h"
#include "browserdata/SiteIconDownload.h"

#include <QHash>
#include <QMap>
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
    // A browser's history is read again only after this long.
    static constexpr platform::Seconds historyMaxAge = 30;
    // Tab icons are read two at a time, this far apart.
    static constexpr int targetIconBatchSize = 2;
    static constexpr platform::Seconds targetIconBatchInterval = 0.02;
    // Icons from the icon databases kept by address before the cache is emptied.
    static constexpr int imageByURLLimit = 300;
    // The command-line flag that makes a Chromium-family browser build its accessibility tree.
    static inline const QString forceAccessibilityFlag = QStringLiteral("--force-renderer-accessibility");

    explicit AccessibilityBrowserInfoProvider(SiteIconDownload::Session autoFetchSession = {});
    ~AccessibilityBrowserInfoProvider() override;

    void refresh(const WindowItem& row, platform::Seconds delay = defaultRefreshDelay) override;
    void forget(uint32_t window) override;
    void invalidateCache() override;
    void refreshOpenTabIcons(const std::vector<WindowItem>& items, bool allowNetwork,
                             IconRefreshCompletion completion) override;

private:
    // The last icon found for one tab: which browser data it came from, the tab's page
    // title and address then, and the profile whose history gave the address.
    struct TargetImage {
        QString scope;
        QString title;
        QString url;
        std::optional<QString> profile;
        QImage image;
    };
    // What the queue keeps; touched on the queue only.
    struct QueueState {
        QHash<uint32_t, int64_t> generation;
        QHash<uint32_t, BrowserNavigationSnapshot> navigationByWindow;
        QHash<uint32_t, QList<BrowserTab>> tabsByWindow;
        // When each data folder's history was last read, and what was found then.
        QHash<QString, platform::Seconds> lastHistoryFetch;
        QHash<QString, QList<HistoryEntry>> historyByFolder;
        // Per window: the request that last asked for each tab's icon, and each tab's last icon.
        QHash<uint32_t, QHash<QString, int64_t>> targetRequests;
        QHash<uint32_t, QHash<QString, TargetImage>> targetImages;
        // The window icon: its image, the address and page it stands for, and the data
        // scope and title of the window's last resolve.
        QHash<uint32_t, QImage> imageByWindow;
        QHash<uint32_t, QString> urlByWindow;
        QHash<uint32_t, QString> targetByWindow;
        QHash<uint32_t, QString> scopeByWindow;
        QHash<uint32_t, QString> titleByWindow;
        // Icons found in the browsers' icon databases, by cache key.
        QHash<QString, QImage> imageByURL;
        SiteIconCache siteIcons;
        SiteIconDownload::Session autoFetchSession;
        // Browser processes already reported as having their accessibility off.
        QSet<pid_t> accessibilityOff;
    };
    struct Request {
        uint32_t window = 0;
        platform::Element element;
        QString bundleID;
        QString folder;
        pid_t pid = 0;
        QString appName;
        QString title;
        int64_t token = 0;
    };
    // What queue work needs: the queue, its state, and the provider to deliver to.
    struct Context {
        std::shared_ptr<platform::Queue> queue;
        std::shared_ptr<QueueState> state;
        std::weak_ptr<AccessibilityBrowserInfoProvider*> provider;
    };
    // One call's tabs to read, with what all of its batches and tries share.
    struct TargetIconWork {
        Request request;
        QString root;
        QStringList profiles;
        std::optional<QString> activeURL;
        bool isPrivate = false;
        QList<BrowserNavigationTarget> tabs;
        // Pages found in the history by tab title.
        std::shared_ptr<QHash<QString, HistoryPage>> historyMemo;
    };

    static void resolve(const Context& context, const Request& request, int attempt);
    // A window of Slack, Claude or Figma: its places alone, without icons or history.
    static void resolveSidebar(const Context& context, const Request& request);
    // The window icon: of its first tab when pinned, else of its active page.
    static void resolveWindowIcon(const Context& context, const Request& request, const std::optional<Strip>& strip,
                                  std::optional<QString> activeURL, const QString& root, int attempt);
    // Tries again a little later while the request is the window's latest, else gives up.
    static void retryOrGiveUp(const Context& context, const Request& request, int attempt);
    // The icon of an address: from the icon databases, else from the site-icon cache;
    // without one, asks for the site's icon to be fetched unless the window is private.
    static std::optional<QImage> iconFor(const Context& context, const QString& folder, const QString& cacheKey,
                                         const QString& url, const std::optional<QString>& profile, bool isPrivate);
    // Fetches the site's icon in the background when the person allowed it; the icon
    // lands in the site-icon cache, where the next try finds it.
    static void autoDownloadFavicon(const Context& context, const QString& url);
    static void resolveTargetIcons(const Context& context, const Request& request,
                                   const QList<BrowserNavigationTarget>& targets,
                                   const std::optional<QString>& activeURL, bool isPrivate);
    static void readTargetBatch(const Context& context, const std::shared_ptr<const TargetIconWork>& work, int start);
    static void readTargetIcon(const Context& context, const std::shared_ptr<const TargetIconWork>& work,
                               const BrowserNavigationTarget& tab, int attempt);
    static void deliverTargetIcon(const Context& context, const Request& request, const QString& token,
                                  const std::optional<QImage>& icon);
    // The counts of one bulk refresh, and the sites whose icon it fetches with the tabs waiting for each.
    struct IconRefresh {
        IconRefreshCounts counts;
        QMap<QString, std::pair<QUrl, int>> pending;
    };
    static IconRefresh collectOpenTabIcons(QueueState& state, const std::vector<WindowItem>& items, bool allowNetwork);
    // Fetches the pending sites one after another, off the queue; each icon is kept on the queue.
    static void fetchPendingIcons(const Context& context, IconRefresh refresh, IconRefreshCompletion completion);
    static void noteAccessibilityOff(const Context& context, const Request& request);
    // Sends the browser's recent pages with their stored icons, read at most once per folder in a while.
    static void fetchRecentHistory(const Context& context, const Request& request);
    // Runs the delivery on the main thread while the provider lives.
    static void post(const std::weak_ptr<AccessibilityBrowserInfoProvider*>& provider,
                     std::function<void(AccessibilityBrowserInfoProvider&)> delivery);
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
