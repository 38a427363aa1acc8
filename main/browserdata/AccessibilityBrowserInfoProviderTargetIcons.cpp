/*
 * Finds the icons of a window's tabs in timed batches on the queue and delivers each one as it is
 * settled. The first step drops state of closed tabs and builds one work object, which all batches
 * and retries share. Each tab is then resolved to a page address and the address to an icon, and a
 * tab without an icon is tried again after a delay. Each step compares the window's generation
 * with the request's token, so a newer request ends the older chain.
 */
#include "browserdata/AccessibilityBrowserInfoProvider.h"

#include "browser/BrowserLookup.h"
#include "browserdata/BrowserDataAccess.h"

#include <algorithm>

// Each tab's icon, worked out in the background a few tabs at a time, active tabs first.
// A tab's address comes from the tab, the window's active page, its last icon or the
// history; its icon from the icon databases or the site-icon cache.
void AccessibilityBrowserInfoProvider::resolveTargetIcons(const Context& context, const Request& request,
                                                          const QList<BrowserNavigationTarget>& targets,
                                                          const std::optional<QString>& activeURL, bool isPrivate)
{
    QueueState& state = *context.state;
    const uint32_t window = request.window;
    QList<BrowserNavigationTarget> tabs;
    std::copy_if(targets.cbegin(), targets.cend(), std::back_inserter(tabs),
                 [](const BrowserNavigationTarget& target) { return target.kind == BrowserNavigationTarget::Kind::tab; });
    // The partition is stable, so active tabs move to the front and the rest keep their sidebar
    // order.
    std::stable_partition(tabs.begin(), tabs.end(), [](const BrowserNavigationTarget& tab) { return tab.active; });
    QSet<QString> tokens;
    for (const BrowserNavigationTarget& tab : tabs)
        tokens.insert(tab.token);
    // True for an entry whose token is no longer among the tabs, so removeIf drops the images and
    // request marks of closed tabs.
    const auto present = [&tokens](const auto& entry) { return !tokens.contains(entry.key()); };
    if (auto images = state.targetImages.find(window); images != state.targetImages.end())
        images->removeIf(present);
    QHash<QString, int64_t>& requested = state.targetRequests[window];
    requested.removeIf(present);

    auto work = std::make_shared<TargetIconWork>();
    work->request = request;
    work->root = BrowserDataAccess::shared().root(request.folder);
    work->profiles = profiles(request.folder);
    work->activeURL = activeURL;
    work->isPrivate = isPrivate;
    // The work is shared as const, but the memo sits behind its own pointer, so reads can still
    // add to it. Tabs with equal titles then need one history lookup between them.
    work->historyMemo = std::make_shared<QHash<QString, HistoryPage>>();
    // A tab asked for in this request already (by an earlier try of the window icon) is not asked again.
    for (const BrowserNavigationTarget& tab : tabs) {
        if (requested.value(tab.token, -1) == request.token)
            continue;
        // Marked before the work is queued, so another call with the same request token skips this
        // tab, while a request with a new token asks again.
        requested.insert(tab.token, request.token);
        work->tabs.append(tab);
    }
    context.queue->async([context, work = std::shared_ptr<const TargetIconWork>(work)] {
        readTargetBatch(context, work, 0);
    });
}

// Handles the tabs from start up to one batch, then schedules itself from where it stopped. With
// 10 tabs and a batch size of 4, say, the ranges are 0 to 3, 4 to 7 and 8 to 9, and the call
// starting at 10 returns at once.
void AccessibilityBrowserInfoProvider::readTargetBatch(const Context& context,
                                                       const std::shared_ptr<const TargetIconWork>& work, int start)
{
    if (context.state->generation.value(work->request.window) != work->request.token || start >= work->tabs.size())
        return;
    const int end = std::min(start + targetIconBatchSize, int(work->tabs.size()));
    for (int index = start; index < end; ++index)
        readTargetIcon(context, work, work->tabs[index], 0);
    context.queue->asyncAfter(targetIconBatchInterval, [context, work, end] { readTargetBatch(context, work, end); });
}

void AccessibilityBrowserInfoProvider::readTargetIcon(const Context& context,
                                                      const std::shared_ptr<const TargetIconWork>& work,
                                                      const BrowserNavigationTarget& tab, int attempt)
{
    QueueState& state = *context.state;
    const Request& request = work->request;
    if (state.generation.value(request.window) != request.token)
        return;
    // The tab's own address wins. The window's active address stands in only for an active tab,
    // since for another tab it would name the wrong page.
    const std::optional<QString> direct = tab.url ? tab.url : tab.active ? work->activeURL : std::nullopt;
    const QUrl root = QUrl::fromLocalFile(work->root);
    const QString scope = BrowserLookup::cacheKey(request.folder, root, QString());
    const QString historyTitle = BrowserLookup::historyTitle(tab.title);
    QHash<QString, TargetImage>& images = state.targetImages[request.window];
    // This is a copy, because the entry may be removed from images below while its fields are
    // still being compared.
    const std::optional<TargetImage> cached =
        images.contains(tab.token) ? std::optional<TargetImage>(images.value(tab.token)) : std::nullopt;

    std::optional<HistoryPage> resolved;
    if (direct) {
        resolved = HistoryPage{*direct, std::nullopt};
    } else if (cached && cached->scope == scope && cached->title == historyTitle) {
        // The cached page is reused only while both data folder and title are unchanged. It brings
        // its profile along, so the icon is looked for in the same profile again.
        resolved = HistoryPage{cached->url, cached->profile};
    } else if (const auto memo = work->historyMemo->constFind(tab.title); memo != work->historyMemo->constEnd()) {
        resolved = *memo;
    } else if (!historyTitle.isEmpty()) {
        // Only a page that was found goes into the memo, so a title without a clear match is
        // looked up again on a retry.
        resolved = unambiguousHistoryPage(tab.title, work->profiles, request.folder);
        if (resolved)
            work->historyMemo->insert(tab.title, *resolved);
    }
    // An icon kept for another page, or for another data folder, is never shown for this tab.
    if (cached
        && (cached->scope != scope || (resolved && resolved->url != cached->url)
            || (!resolved && cached->title != historyTitle))) {
        // The nullopt goes out before the new lookup. A tab that moved from page A to page B loses
        // A's icon at once, even if B's icon is not found yet.
        images.remove(tab.token);
        deliverTargetIcon(context, request, tab.token, std::nullopt);
    }
    if (resolved) {
        // The key is built from the profile the page was found in, or from the whole data folder
        // when no profile is known, as with a direct address.
        const QString key = BrowserLookup::cacheKey(request.folder,
                                                    resolved->profile ? QUrl::fromLocalFile(*resolved->profile) : root,
                                                    resolved->url);
        const std::optional<QImage> icon =
            iconFor(context, request.folder, key, resolved->url, resolved->profile, work->isPrivate);
        if (icon) {
            images.insert(tab.token, TargetImage{scope, historyTitle, resolved->url, resolved->profile, *icon});
            deliverTargetIcon(context, request, tab.token, icon);
            return;
        }
    }
    // An image still stored here passed the check above, so it can be shown again while the
    // retries go on.
    const auto kept = images.constFind(tab.token);
    deliverTargetIcon(context, request, tab.token,
                      kept == images.constEnd() ? std::nullopt : std::optional<QImage>(kept->image));
    const QList<double>& delays = BrowserLookup::retryDelays();
    // The first read is attempt 0 and waits delays[0] before the next, so three delays would allow
    // four reads in all. A found icon returns earlier and ends the retries.
    if (attempt < delays.size()) {
        context.queue->asyncAfter(delays[attempt],
                                  [context, work, tab, attempt] { readTargetIcon(context, work, tab, attempt + 1); });
    }
}

void AccessibilityBrowserInfoProvider::deliverTargetIcon(const Context& context, const Request& request,
                                                         const QString& token, const std::optional<QImage>& icon)
{
    deliver(context.provider, request.window, request.token,
            [window = request.window, pid = request.pid, token, icon](AccessibilityBrowserInfoProvider& self) {
                if (self.onTargetIcon)
                    self.onTargetIcon(window, pid, token, icon);
            });
}
