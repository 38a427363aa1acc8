/*
 * Reads a browser window's tabs, icons and recent history in the background and hands them to
 * callbacks on the main thread. A refresh stamps a request with a token and queues it; after the
 * delay, resolve scans the strip, sends the snapshot, then works through history, tab icons and
 * the window icon, and runs again while that icon is missing. The token is kept twice: the queue's
 * map stops stale work, and deliveryGeneration_ drops stale results. Downloads leave the serial
 * queue and return to it before touching the shared state.
 */
#include "browserdata/AccessibilityBrowserInfoProvider.h"

#include "browser/BrowserGroupLabels.h"
#include "browser/BrowserLookup.h"
#include "browser/SidebarSources.h"
#include "browserdata/BrowserDataAccess.h"
#include "browserdata/BrowserTitle.h"
#include "platform/settings/Settings.h"
#include "windows/AX.h"
#include "windows/Log.h"

#include <algorithm>

namespace {

const QString childrenAttribute = QStringLiteral("AXChildren");
// Names the browser by its bundle identifier and process, then the flag that turns its tree on.
const QString accessibilityOffFormat =
    QStringLiteral("%1 pid %2 has its accessibility off, so its windows switch without their tabs; start it with %3");
const QString autoFetchFailedLine = QStringLiteral("automatic icon fetch failed");
const QString unresolvedWindowIconFormat = QStringLiteral("window icon unresolved after %1 retries (%2)");
// What the window icon stands for: the pinned first tab, or the active page.
const QString pinnedPagePrefix = QStringLiteral("pinned:");
const QString activePagePrefix = QStringLiteral("active:");

// Monotonic time, so a change of the wall clock neither stretches nor shortens history ages and
// back-off periods.
platform::Seconds now()
{
    return platform::Dispatcher::shared().clock().monotonic();
}

} // namespace

// self_ holds just the provider's address and does not own the provider; its expiry tells queued
// work that the provider is gone. The queue and state are shared, so blocks already queued can
// outlive the provider.
AccessibilityBrowserInfoProvider::AccessibilityBrowserInfoProvider(SiteIconDownload::Session autoFetchSession)
    : queue_(platform::Dispatcher::shared().serial(queueLabel, platform::Qos::utility)),
      state_(std::make_shared<QueueState>()),
      self_(std::make_shared<AccessibilityBrowserInfoProvider*>(this))
{
    state_->autoFetchSession = std::move(autoFetchSession);
}

AccessibilityBrowserInfoProvider::~AccessibilityBrowserInfoProvider() = default;

void AccessibilityBrowserInfoProvider::refresh(const WindowItem& row, platform::Seconds delay)
{
    if (!row.bundleID || row.isFake || !(supports(row.bundleID) || SidebarSources::supports(row.bundleID)))
        return;
    // Recorded before anything is queued, so results of an older request are refused from this
    // moment, even while the queue is still working on it. With 5 in flight and 6 issued here,
    // whatever 5 still delivers is dropped.
    const int64_t token = ++nextGeneration_;
    deliveryGeneration_.insert(row.id, token);
    const Request request{row.id, row.element, *row.bundleID, SupportedBrowsers::browsers().value(*row.bundleID),
                          row.pid, row.appName, row.title, token};
    // The queue gets its own copy of the token, so its checks need no access to the main thread's
    // map.
    queue_->async([context = Context{queue_, state_, self_}, request, delay] {
        context.state->generation.insert(request.window, request.token);
        // A request followed within its delay by another for the window never scans.
        context.queue->asyncAfter(delay, [context, request] {
            if (context.state->generation.value(request.window) == request.token)
                resolve(context, request, 0);
        });
    });
}

void AccessibilityBrowserInfoProvider::forget(uint32_t window)
{
    // A missing entry reads as 0 and tokens start at 1, so removing it voids every outstanding
    // request of the window.
    deliveryGeneration_.remove(window);
    // Queued behind any earlier refresh of the window, whose token is therefore inserted first and
    // then removed, not the other way round.
    queue_->async([state = state_, window] {
        state->generation.remove(window);
        state->navigationByWindow.remove(window);
        state->tabsByWindow.remove(window);
        state->targetRequests.remove(window);
        state->targetImages.remove(window);
        state->imageByWindow.remove(window);
        state->urlByWindow.remove(window);
        state->targetByWindow.remove(window);
        state->scopeByWindow.remove(window);
        state->titleByWindow.remove(window);
    });
}

void AccessibilityBrowserInfoProvider::invalidateCache()
{
    // Clearing both token maps also ends waiting scans and retries, so a window receives nothing
    // more until its next refresh. The per-window icons, tab lists and the history stay.
    deliveryGeneration_.clear();
    queue_->async([state = state_] {
        state->generation.clear();
        state->targetRequests.clear();
        state->imageByURL.clear();
    });
}

void AccessibilityBrowserInfoProvider::resolve(const Context& context, const Request& request, int attempt)
{
    QueueState& state = *context.state;
    if (state.generation.value(request.window) != request.token)
        return;
    if (SidebarSources::supports(request.bundleID))
        return resolveSidebar(context, request);
    const auto known = state.navigationByWindow.constFind(request.window);
    const QList<BrowserNavigationTarget> previous =
        known == state.navigationByWindow.constEnd() ? QList<BrowserNavigationTarget>() : known->targets;
    const std::optional<Strip> strip = scanStrip(request.element, previous);
    const std::optional<QString> activeURL = tabURL(request.element);
    std::optional<BrowserNavigationSnapshot> snapshot;
    if (strip) {
        QList<BrowserNavigationTarget> targets = strip->targets;
        // The window's own address belongs to its active tab, so it fills in only that tab's
        // missing one.
        for (BrowserNavigationTarget& target : targets) {
            if (target.kind == BrowserNavigationTarget::Kind::tab && target.active && !target.url)
                target.url = activeURL;
        }
        snapshot = BrowserNavigationSnapshot{request.pid, request.title, targets};
        // A failed scan leaves the last good snapshot in place for the next scan to start from,
        // although the receiver is told that there is none now.
        state.navigationByWindow.insert(request.window, *snapshot);
    } else {
        noteAccessibilityOff(context, request);
    }
    // Posted before the history and icon lookups below, so the tabs do not wait for them. An empty
    // snapshot means that the strip could not be read.
    const uint32_t window = request.window;
    deliver(context.provider, window, request.token, [window, snapshot](AccessibilityBrowserInfoProvider& self) {
        if (self.onNavigation)
            self.onNavigation(window, snapshot);
    });
    fetchRecentHistory(context, request);
    const QString root = BrowserDataAccess::shared().root(request.folder);
    if (snapshot)
        resolveTargetIcons(context, request, snapshot->targets, activeURL, BrowserGroupLabels::isPrivate(request.title));
    resolveWindowIcon(context, request, strip, activeURL, root, attempt);
}

void AccessibilityBrowserInfoProvider::resolveWindowIcon(const Context& context, const Request& request,
                                                         const std::optional<Strip>& strip,
                                                         std::optional<QString> activeURL, const QString& root,
                                                         int attempt)
{
    QueueState& state = *context.state;
    const uint32_t window = request.window;
    const QString scope = BrowserLookup::cacheKey(request.folder, QUrl::fromLocalFile(root), QString());
    const auto deliverIcon = [&](const std::optional<QImage>& icon) {
        deliver(context.provider, window, request.token, [window, icon](AccessibilityBrowserInfoProvider& self) {
            if (self.onUpdate)
                self.onUpdate(window, icon);
        });
    };
    // Read at the moment of each call, so after the clearing below it yields no image instead of
    // the former page's.
    const auto kept = [&]() -> std::optional<QImage> {
        const auto image = state.imageByWindow.constFind(window);
        return image == state.imageByWindow.constEnd() ? std::nullopt : std::optional<QImage>(*image);
    };
    // While the strip cannot be read, the icon found for the same data and title still holds.
    if (!strip && state.scopeByWindow.value(window) == scope && state.titleByWindow.value(window) == request.title
        && state.imageByWindow.contains(window)) {
        // Returns before the title, target and address are touched, so the record still describes
        // the page that the kept icon was found for.
        deliverIcon(kept());
        retryOrGiveUp(context, request, attempt);
        return;
    }
    // Written only after the comparison above; earlier, the title and scope would match themselves
    // and a stale icon would pass as current.
    state.titleByWindow.insert(window, request.title);
    state.scopeByWindow.insert(window, scope);
    if (strip) {
        state.tabsByWindow.insert(window, strip->tabs);
        deliver(context.provider, window, request.token, [window, tabs = strip->tabs](AccessibilityBrowserInfoProvider& self) {
            if (self.onTabs)
                self.onTabs(window, tabs);
        });
    }
    // A pinned first tab stands for the window, else the active page.
    QString pageTitle;
    QString prefix;
    if (strip && !strip->tabs.isEmpty() && strip->tabs.front().pinned) {
        pageTitle = strip->tabs.front().title;
        prefix = pinnedPagePrefix;
        // The active address belongs to another tab here, so it is dropped and the pinned page's
        // address is sought in the history by its title.
        if (!strip->tabs.front().active)
            activeURL.reset();
    } else {
        // Without a strip the iterator is only a placeholder; the test of strip below keeps it
        // from being compared or read.
        const auto active = strip ? std::find_if(strip->tabs.cbegin(), strip->tabs.cend(),
                                                 [](const BrowserTab& tab) { return tab.active; })
                                  : QList<BrowserTab>::const_iterator();
        // Without a strip, or with no tab marked active, the page title is taken from the window
        // title.
        pageTitle = strip && active != strip->tabs.cend() ? active->title : BrowserTitle::parse(request.title).title;
        prefix = activePagePrefix;
    }
    const QUrl rootURL = QUrl::fromLocalFile(root);
    // The prefix keeps a pinned page and an active page of the same title apart, so a change from
    // one to the other counts as a new target.
    const QString target = BrowserLookup::cacheKey(request.folder, rootURL, prefix + BrowserLookup::historyTitle(pageTitle));
    const std::optional<QString> address = activeURL ? activeURL : historyURL(pageTitle, request.folder);
    const auto previousTarget = state.targetByWindow.constFind(window);
    const auto previousURL = state.urlByWindow.constFind(window);
    // Must come before the new target and address are stored, as it compares them with those of
    // the last resolve. Clearing the image here keeps the former page's icon from being delivered
    // for the new page.
    if (BrowserLookup::shouldClear(
            previousTarget == state.targetByWindow.constEnd() ? std::nullopt : std::optional<QString>(*previousTarget),
            target, previousURL == state.urlByWindow.constEnd() ? std::nullopt : std::optional<QString>(*previousURL),
            address)) {
        state.urlByWindow.remove(window);
        state.imageByWindow.remove(window);
    }
    state.targetByWindow.insert(window, target);
    // No address yet: the icon that survived the check above is sent, or none, and a later try may
    // find the page in the history.
    if (!address) {
        deliverIcon(kept());
        retryOrGiveUp(context, request, attempt);
        return;
    }
    state.urlByWindow.insert(window, *address);
    const QString key = BrowserLookup::cacheKey(request.folder, rootURL, *address);
    const std::optional<QImage> icon =
        iconFor(context, request.folder, key, *address, std::nullopt, BrowserGroupLabels::isPrivate(request.title));
    if (icon) {
        state.imageByWindow.insert(window, *icon);
        deliverIcon(icon);
        return;
    }
    // A download that iconFor started has not landed yet, so this try sends what is kept and the
    // next one looks again.
    deliverIcon(kept());
    retryOrGiveUp(context, request, attempt);
}

// Asks the cache by key first, then the icon databases, then the site icons. Only database hits
// enter imageByURL, so a miss is looked up again on every try and an icon that appears later is
// still found.
std::optional<QImage> AccessibilityBrowserInfoProvider::iconFor(const Context& context, const QString& folder,
                                                               const QString& cacheKey, const QString& url,
                                                               const std::optional<QString>& profile, bool isPrivate)
{
    QueueState& state = *context.state;
    if (const auto cached = state.imageByURL.constFind(cacheKey); cached != state.imageByURL.constEnd())
        return *cached;
    std::optional<QImage> icon = lookup(url, folder, profile);
    if (icon)
        state.imageByURL.insert(cacheKey, *icon);
    else
        icon = state.siteIcons.fetched(url);
    // A private window's pages are never asked of their sites.
    if (!icon && !isPrivate)
        autoDownloadFavicon(context, url);
    // Emptied whole rather than entry by entry: 300 icons stay, the 301st clears them all. The
    // icon being returned is a separate value and survives.
    if (state.imageByURL.size() > imageByURLLimit)
        state.imageByURL.clear();
    return icon;
}

void AccessibilityBrowserInfoProvider::autoDownloadFavicon(const Context& context, const QString& url)
{
    // A setting that was never stored counts as no, so nothing is downloaded without an explicit
    // yes.
    if (!platform::Settings::shared().boolValue(autoFetchIconsKey).value_or(false))
        return;
    const std::optional<QUrl> endpoint = SiteIconCache::endpoint(url);
    SiteIconCache& icons = context.state->siteIcons;
    // beginFetch stands last because each fetch it admits has to reach endFetch below; a check
    // after it could return with the endpoint still marked.
    if (!endpoint || icons.isBackedOff(*endpoint, now()) || !icons.beginFetch(*endpoint))
        return;
    // Run outside the serial queue so that a slow site does not hold up the scans of other
    // windows.
    platform::Dispatcher::shared().global(platform::Qos::utility).async(
        [context, endpoint = *endpoint, session = context.state->autoFetchSession] {
            const std::optional<QByteArray> bytes = SiteIconDownload::downloadFavicon(endpoint, session);
            context.queue->async([context, endpoint, bytes] {
                SiteIconCache& icons = context.state->siteIcons;
                // Comes before the image is judged, so that success and failure both end the
                // fetch.
                icons.endFetch(endpoint);
                // Bytes that do not decode to an image are treated like no answer: the endpoint is
                // noted as failed and nothing is stored.
                const std::optional<QImage> image = bytes ? faviconImage(*bytes) : std::nullopt;
                if (!image) {
                    icons.noteFailed(endpoint, now());
                    Log::count(Log::Category::favicon, autoFetchFailedLine);
                    return;
                }
                SiteIconCache::store(*bytes, endpoint);
                SiteIconCache::trim();
                // Nothing is delivered from here; the icon reaches a window when a retry or a
                // later refresh finds it in siteIcons.
                icons.noteFetched(endpoint, *image);
            });
        });
}

void AccessibilityBrowserInfoProvider::retryOrGiveUp(const Context& context, const Request& request, int attempt)
{
    const QList<double>& delays = BrowserLookup::retryDelays();
    // attempt counts the retries already made. With three delays, attempts 0, 1 and 2 each
    // schedule another and attempt 3 gives up, so the window is resolved four times.
    if (attempt >= delays.size()) {
        Log::notice(Log::Category::favicon, unresolvedWindowIconFormat.arg(attempt).arg(request.bundleID));
        return;
    }
    context.queue->asyncAfter(delays[attempt], [context, request, attempt] {
        // Checked after the wait, since meanwhile the provider may have gone, a newer request may
        // have taken over or the window may have closed.
        if (!context.provider.lock() || context.state->generation.value(request.window) != request.token
            || !AX::isAlive(request.element))
            return;
        resolve(context, request, attempt + 1);
    });
}

void AccessibilityBrowserInfoProvider::noteAccessibilityOff(const Context& context, const Request& request)
{
    QueueState& state = *context.state;
    // A browser builds its tree only when asked to at its start: then its windows have no
    // children at all, which is not a window without tabs.
    if (state.accessibilityOff.contains(request.pid) || !AX::elements(request.element, childrenAttribute).isEmpty()
        || AX::string(AX::app(request.pid), toolkitNameAttribute) != chromiumToolkit)
        return;
    // Noted per process, so further windows and retries of the same browser do not repeat the
    // message.
    state.accessibilityOff.insert(request.pid);
    Log::notice(Log::Category::browser,
                accessibilityOffFormat.arg(request.bundleID).arg(request.pid).arg(forceAccessibilityFlag));
    const QString appName = request.appName.isEmpty() ? request.bundleID : request.appName;
    // Posted without a token, because it concerns the process and is sent once: a newer request
    // for this window must not void it.
    post(context.provider, [pid = request.pid, appName](AccessibilityBrowserInfoProvider& self) {
        if (self.onAccessibilityOff)
            self.onAccessibilityOff(pid, appName);
    });
}

void AccessibilityBrowserInfoProvider::fetchRecentHistory(const Context& context, const Request& request)
{
    QueueState& state = *context.state;
    const auto fetched = state.lastHistoryFetch.constFind(request.folder);
    QList<HistoryEntry> entries;
    // Entries 29 seconds old are sent again from memory; at 30 seconds the folder is read anew.
    if (fetched != state.lastHistoryFetch.constEnd() && now() - *fetched < historyMaxAge) {
        const auto known = state.historyByFolder.constFind(request.folder);
        if (known == state.historyByFolder.constEnd())
            return;
        entries = *known;
    } else {
        // Noted before reading, so that a read that fails is not repeated at once.
        state.lastHistoryFetch.insert(request.folder, now());
        entries = recentHistory(request.folder);
        // Only from what is stored: a page known only from the history is never asked of its site.
        for (HistoryEntry& entry : entries) {
            entry.icon = lookup(entry.url, request.folder);
            if (!entry.icon)
                entry.icon = state.siteIcons.fetched(entry.url);
        }
        state.historyByFolder.insert(request.folder, entries);
    }
    // Sent on every resolve, even when nothing was read anew, and bound to the process rather than
    // to a window's token.
    post(context.provider, [pid = request.pid, entries](AccessibilityBrowserInfoProvider& self) {
        if (self.onHistory)
            self.onHistory(pid, entries);
    });
}

void AccessibilityBrowserInfoProvider::post(const std::weak_ptr<AccessibilityBrowserInfoProvider*>& provider,
                                            std::function<void(AccessibilityBrowserInfoProvider&)> delivery)
{
    // The lock keeps the pointer alive, not the provider it points to, so the check relies on the
    // provider being destroyed on the main thread.
    platform::Dispatcher::shared().main().async([provider, delivery = std::move(delivery)] {
        if (const auto alive = provider.lock())
            delivery(**alive);
    });
}

void AccessibilityBrowserInfoProvider::deliver(const std::weak_ptr<AccessibilityBrowserInfoProvider*>& provider,
                                               uint32_t window, int64_t token,
                                               std::function<void(AccessibilityBrowserInfoProvider&)> delivery)
{
    // The token is compared when the delivery runs, not when it is posted, so a refresh made in
    // between still voids it. The map is read here without a lock, so refresh, forget and
    // invalidateCache belong on the main thread.
    post(provider, [window, token, delivery = std::move(delivery)](AccessibilityBrowserInfoProvider& self) {
        if (self.deliveryGeneration_.value(window) == token)
            delivery(self);
    });
}
