/*
 * Looks up the icons of all open tabs in one pass and reports how many were found. The collecting
 * step settles what stored data can answer and groups the remaining tabs by site; the fetching
 * step downloads once per site and adds each group to the counts. Every tab of a readable strip
 * thus ends up in exactly one count: found, without address or without image.
 */
#include "browserdata/AccessibilityBrowserInfoProvider.h"

#include "browser/BrowserGroupLabels.h"
#include "browser/BrowserLookup.h"
#include "browserdata/BrowserDataAccess.h"

// Every tab of every listed browser window at once: the windows are scanned and the icons
// looked up on the queue; the sites that the person allowed to be asked are fetched one
// after another outside it, and what they give is kept on the queue before the counts go
// out, so the next refresh of the windows shows it.
void AccessibilityBrowserInfoProvider::refreshOpenTabIcons(const std::vector<WindowItem>& items, bool allowNetwork,
                                                           IconRefreshCompletion completion)
{
    queue_->async([context = Context{queue_, state_, self_}, items, allowNetwork, completion = std::move(completion)] {
        fetchPendingIcons(context, collectOpenTabIcons(*context.state, items, allowNetwork), completion);
    });
}

AccessibilityBrowserInfoProvider::IconRefresh AccessibilityBrowserInfoProvider::collectOpenTabIcons(
    QueueState& state, const std::vector<WindowItem>& items, bool allowNetwork)
{
    IconRefresh refresh;
    // Whether the icon databases had an icon for a cache key, asked once per refresh.
    QHash<QString, bool> found;
    // One moment for the whole pass, so all tabs of a site get the same back-off answer.
    const platform::Seconds now = platform::Dispatcher::shared().clock().monotonic();
    for (const WindowItem& item : items) {
        if (item.isFake || !supports(item.bundleID))
            continue;
        const auto known = state.navigationByWindow.constFind(item.id);
        const std::optional<Strip> strip = scanStrip(
            item.element, known == state.navigationByWindow.constEnd() ? QList<BrowserNavigationTarget>() : known->targets);
        // A window whose strip cannot be read adds nothing to any count.
        if (!strip)
            continue;
        const QString folder = SupportedBrowsers::browsers().value(*item.bundleID);
        const QStringList profileFolders = profiles(folder);
        const QUrl root = QUrl::fromLocalFile(BrowserDataAccess::shared().root(folder));
        const std::optional<QString> activeURL = tabURL(item.element);
        const bool isPrivate = BrowserGroupLabels::isPrivate(item.title);
        for (const BrowserNavigationTarget& tab : strip->targets) {
            if (tab.kind != BrowserNavigationTarget::Kind::tab)
                continue;
            // The tab's own address wins; the window's address stands in for the active tab only,
            // and other tabs fall back to the history.
            const std::optional<QString> direct = tab.url ? tab.url : tab.active ? activeURL : std::nullopt;
            const std::optional<HistoryPage> page =
                direct ? HistoryPage{*direct, std::nullopt} : unambiguousHistoryPage(tab.title, profileFolders, folder);
            if (!page) {
                ++refresh.counts.withoutAddress;
                continue;
            }
            // A history page is keyed by its profile when it has one, so the same address in two
            // profiles is looked up separately.
            const QString key = BrowserLookup::cacheKey(
                folder, page->profile ? QUrl::fromLocalFile(*page->profile) : root, page->url);
            // The databases are asked even if imageByURL already has the key, so a refresh
            // replaces an icon that has changed.
            if (!found.contains(key)) {
                const std::optional<QImage> icon = lookup(page->url, folder, page->profile, profileFolders);
                if (icon)
                    state.imageByURL.insert(key, *icon);
                found.insert(key, icon.has_value());
            }
            if (found.value(key)) {
                ++refresh.counts.found;
                continue;
            }
            // A page known only from the history is never asked of its site.
            const std::optional<QUrl> endpoint = direct ? SiteIconCache::endpoint(page->url) : std::nullopt;
            if (!endpoint) {
                ++refresh.counts.withoutImage;
                continue;
            }
            if (state.siteIcons.fetched(page->url)) {
                ++refresh.counts.found;
                continue;
            }
            if (!allowNetwork || isPrivate || state.siteIcons.isBackedOff(*endpoint, now)) {
                ++refresh.counts.withoutImage;
                continue;
            }
            // A new entry starts with a count of 0, so three tabs of one site become one fetch
            // with a count of 3.
            auto& waiting = refresh.pending[endpoint->toString()];
            waiting = {*endpoint, waiting.second + 1};
        }
    }
    return refresh;
}

void AccessibilityBrowserInfoProvider::fetchPendingIcons(const Context& context, IconRefresh refresh,
                                                         IconRefreshCompletion completion)
{
    // Copied while still on the queue, because the block below runs outside it and must not read
    // the state.
    const SiteIconDownload::Session session = context.state->autoFetchSession;
    platform::Dispatcher::shared().global(platform::Qos::utility).async([context, refresh, session, completion] {
        IconRefreshCounts counts = refresh.counts;
        // In the order of their addresses, one at a time.
        for (const auto& [endpoint, tabs] : refresh.pending) {
            const std::optional<QByteArray> bytes = SiteIconDownload::downloadFavicon(endpoint, session);
            // An image exists only if there were bytes, which the store call below relies on when
            // it dereferences them.
            const std::optional<QImage> image = bytes ? faviconImage(*bytes) : std::nullopt;
            context.queue->async([context, endpoint = endpoint, bytes, image] {
                const platform::Seconds now = platform::Dispatcher::shared().clock().monotonic();
                if (!image) {
                    context.state->siteIcons.noteFailed(endpoint, now);
                    return;
                }
                context.state->siteIcons.noteFetched(endpoint, *image);
                SiteIconCache::store(*bytes, endpoint);
            });
            (image ? counts.found : counts.withoutImage) += tabs;
        }
        // The queue is serial, so this runs after every block queued in the loop: trimming sees
        // all stored icons, and the counts go out once they are kept.
        context.queue->async([fetched = !refresh.pending.isEmpty(), counts, completion] {
            if (fetched)
                SiteIconCache::trim();
            // Not tied to the provider: the completion is called even if the provider has gone by
            // then.
            platform::Dispatcher::shared().main().async([counts, completion] { completion(counts); });
        });
    });
}
