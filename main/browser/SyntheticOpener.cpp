#include "browser/SyntheticOpener.h"

#include "browser/SidebarSources.h"
#include "browser/SlackSidebar.h"
#include "platform/accessibility/Accessibility.h"
#include "platform/sound/Sound.h"
#include "platform/workspace/Workspace.h"
#include "windows/Log.h"

#include <QUrl>

#include <memory>

namespace SyntheticOpener {

namespace {

const QStringList webSchemes{QStringLiteral("http"), QStringLiteral("https")};
const QString slackScheme = QStringLiteral("slack");
const QString slackChannelHost = QStringLiteral("channel");
const QString pressAction = QStringLiteral("AXPress");
const QString unopenedAddressFormat = QStringLiteral("process %1 does not open %2 addresses");

platform::Queue& queue()
{
    static const std::shared_ptr<platform::Queue> shared =
        platform::Dispatcher::shared().serial(queueLabel, platform::Qos::userInitiated);
    return *shared;
}

void beep()
{
    platform::Dispatcher::shared().main().async([] { platform::Sound::shared().beep(); });
}

bool isFrontmost(pid_t pid) { return platform::Workspace::shared().frontmostPid() == pid; }

bool accepts(const QUrl& url, const std::optional<QString>& bundleID)
{
    if (webSchemes.contains(url.scheme()))
        return true;
    return bundleID && SlackSidebar::bundles().contains(*bundleID) && url.scheme() == slackScheme
           && url.host() == slackChannelHost;
}

// Runs `then` on the queue with whether the process came to the front, looking every
// interval and never longer than the checks allow.
void whenFrontmost(pid_t pid, int check, std::function<void(bool)> then)
{
    if (isFrontmost(pid) || check >= frontmostChecks)
        return then(isFrontmost(pid));
    queue().asyncAfter(frontmostCheckInterval,
                       [pid, check, then = std::move(then)] { whenFrontmost(pid, check + 1, then); });
}

void lookForDrafts(const platform::Element& window, pid_t pid, const IsCurrent& isCurrent, int attempt)
{
    if (!isCurrent())
        return;
    const QList<BrowserNavigationTarget> targets =
        SidebarSources::scan(window, SidebarScanStyle::outline).value_or(QList<BrowserNavigationTarget>());
    for (const BrowserNavigationTarget& target : targets) {
        if (target.kind != BrowserNavigationTarget::Kind::tab || target.groupToken || !SlackSidebar::isDrafts(target.title))
            continue;
        if (SlackSidebar::pressRow(target.element))
            return;
        break;
    }
    // The sidebar of another tab than Home has no Drafts row.
    if (attempt == 0) {
        if (const std::optional<platform::Element> home = SlackSidebar::homeTab(window))
            platform::Accessibility::shared().perform(*home, pressAction);
    }
    if (attempt + 1 >= draftsAttempts) {
        Log::notice(Log::Category::navigation, draftsNotFound);
        return beep();
    }
    queue().asyncAfter(draftsAttemptInterval,
                       [window, pid, isCurrent, attempt] { lookForDrafts(window, pid, isCurrent, attempt + 1); });
}

// Types the shortcut once Slack's window is the active one, looking again every interval
// while the checks last: Slack may be in front before its window takes the keyboard back
// from the switcher's panel.
void postViewShortcut(uint16_t keyCode, pid_t pid, const IsCurrent& isCurrent, int check)
{
    if (!isCurrent())
        return;
    // The window in front is checked right before the keys go, where they are posted.
    if (isFrontmost(pid) && platform::Workspace::shared().postKey(pid, keyCode, viewShortcutFlags))
        return;
    if (check < frontmostChecks) {
        queue().asyncAfter(frontmostCheckInterval,
                           [keyCode, pid, isCurrent, check] { postViewShortcut(keyCode, pid, isCurrent, check + 1); });
        return;
    }
    // Slack that never came to the front ends silently; one in front whose window never took
    // the keys is a failure the person hears about.
    if (isFrontmost(pid)) {
        Log::notice(Log::Category::navigation, shortcutNotPosted);
        beep();
    }
}

} // namespace

void openURL(const QString& address, pid_t pid)
{
    const QUrl url(address, QUrl::StrictMode);
    const std::optional<platform::RunningApplication> application = platform::Workspace::shared().runningApplication(pid);
    if (!url.isValid() || url.scheme().isEmpty() || !application || !accepts(url, application->bundleIdentifier)) {
        platform::Sound::shared().beep();
        return;
    }
    platform::Dispatcher::shared().main().async([url, pid] {
        if (!platform::Workspace::shared().open(url, pid)) {
            Log::notice(Log::Category::navigation, openFailedPrefix + unopenedAddressFormat.arg(pid).arg(url.scheme()));
            platform::Sound::shared().beep();
        }
    });
}

void openSlackView(uint16_t keyCode, pid_t pid, IsCurrent isCurrent)
{
    queue().async([keyCode, pid, isCurrent = std::move(isCurrent)] { postViewShortcut(keyCode, pid, isCurrent, 0); });
}

void openSlackDrafts(const platform::Element& window, pid_t pid, IsCurrent isCurrent)
{
    queue().async([window, pid, isCurrent = std::move(isCurrent)] {
        if (!isCurrent())
            return;
        whenFrontmost(pid, 0, [window, pid, isCurrent](bool front) {
            if (!front || !isCurrent())
                return;
            SidebarSources::enableAccessibility(pid);
            lookForDrafts(window, pid, isCurrent, 0);
        });
    });
}

} // namespace SyntheticOpener
