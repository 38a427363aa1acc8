#include "browserdata/AccessibilityBrowserInfoProvider.h"

#include "windows/AX.h"
#include "windows/Log.h"

namespace {

const QString childrenAttribute = QStringLiteral("AXChildren");
// Names the browser by its bundle identifier and process, then the flag that turns its tree on.
const QString accessibilityOffFormat =
    QStringLiteral("%1 pid %2 has its accessibility off, so its windows switch without their tabs; start it with %3");
const QString forceAccessibilityFlag = QStringLiteral("--force-renderer-accessibility");

} // namespace

AccessibilityBrowserInfoProvider::AccessibilityBrowserInfoProvider()
    : queue_(platform::Dispatcher::shared().serial(queueLabel, platform::Qos::utility)),
      state_(std::make_shared<QueueState>()),
      self_(std::make_shared<AccessibilityBrowserInfoProvider*>(this))
{
}

AccessibilityBrowserInfoProvider::~AccessibilityBrowserInfoProvider() = default;

void AccessibilityBrowserInfoProvider::refresh(const WindowItem& row, platform::Seconds delay)
{
    if (!row.bundleID || row.isFake || !supports(row.bundleID))
        return;
    const int64_t token = ++nextGeneration_;
    deliveryGeneration_.insert(row.id, token);
    const Request request{row.id, row.element, *row.bundleID, row.pid, row.title, token};
    queue_->async([queue = queue_, state = state_, provider = std::weak_ptr(self_), request, delay] {
        state->generation.insert(request.window, request.token);
        // A request followed within its delay by another for the window never scans.
        queue->asyncAfter(delay, [state, provider, request] {
            if (state->generation.value(request.window) == request.token)
                resolve(*state, request, provider);
        });
    });
}

void AccessibilityBrowserInfoProvider::forget(uint32_t window)
{
    deliveryGeneration_.remove(window);
    queue_->async([state = state_, window] {
        state->generation.remove(window);
        state->navigationByWindow.remove(window);
        state->tabsByWindow.remove(window);
    });
}

void AccessibilityBrowserInfoProvider::invalidateCache()
{
    deliveryGeneration_.clear();
    queue_->async([state = state_] { state->generation.clear(); });
}

void AccessibilityBrowserInfoProvider::resolve(QueueState& state, const Request& request,
                                               const std::weak_ptr<AccessibilityBrowserInfoProvider*>& provider)
{
    const auto known = state.navigationByWindow.constFind(request.window);
    const QList<BrowserNavigationTarget> previous =
        known == state.navigationByWindow.constEnd() ? QList<BrowserNavigationTarget>() : known->targets;
    const std::optional<Strip> strip = scanStrip(request.element, previous);
    std::optional<BrowserNavigationSnapshot> snapshot;
    if (strip) {
        const std::optional<QString> activeURL = tabURL(request.element);
        QList<BrowserNavigationTarget> targets = strip->targets;
        for (BrowserNavigationTarget& target : targets) {
            if (target.kind == BrowserNavigationTarget::Kind::tab && target.active && !target.url)
                target.url = activeURL;
        }
        snapshot = BrowserNavigationSnapshot{request.pid, request.title, targets};
        state.navigationByWindow.insert(request.window, *snapshot);
    } else {
        noteAccessibilityOff(state, request);
    }
    const uint32_t window = request.window;
    deliver(provider, window, request.token, [window, snapshot](AccessibilityBrowserInfoProvider& self) {
        if (self.onNavigation)
            self.onNavigation(window, snapshot);
    });
    if (!strip)
        return;
    state.tabsByWindow.insert(window, strip->tabs);
    deliver(provider, window, request.token, [window, tabs = strip->tabs](AccessibilityBrowserInfoProvider& self) {
        if (self.onTabs)
            self.onTabs(window, tabs);
    });
}

void AccessibilityBrowserInfoProvider::noteAccessibilityOff(QueueState& state, const Request& request)
{
    // A browser builds its tree only when asked to at its start: then its windows have no
    // children at all, which is not a window without tabs.
    if (state.accessibilityOff.contains(request.pid) || !AX::elements(request.element, childrenAttribute).isEmpty()
        || AX::string(AX::app(request.pid), toolkitNameAttribute) != chromiumToolkit)
        return;
    state.accessibilityOff.insert(request.pid);
    Log::notice(Log::Category::browser,
                accessibilityOffFormat.arg(request.bundleID).arg(request.pid).arg(forceAccessibilityFlag));
}

void AccessibilityBrowserInfoProvider::deliver(const std::weak_ptr<AccessibilityBrowserInfoProvider*>& provider,
                                               uint32_t window, int64_t token,
                                               std::function<void(AccessibilityBrowserInfoProvider&)> delivery)
{
    platform::Dispatcher::shared().main().async([provider, window, token, delivery = std::move(delivery)] {
        const auto alive = provider.lock();
        if (!alive)
            return;
        AccessibilityBrowserInfoProvider& self = **alive;
        if (self.deliveryGeneration_.value(window) == token)
            delivery(self);
    });
}
