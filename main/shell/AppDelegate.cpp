/*
 * Brings the program up and down and connects its services. Launch prepares settings, status item
 * and updater, then starts the services if the process is already trusted, or shows onboarding if
 * it is not. Once started, key actions go to handle(), window lists flow from the store to the
 * switcher controller and the recency store, and workspace events flow into the window store.
 * startServices() can be called repeatedly, which is how a later grant of trust or a failed key
 * tap gets another attempt. Callbacks that reach back to the delegate mostly hold a QPointer,
 * since they may run after it is gone.
 */
#include "shell/AppDelegate.h"

#include "browserdata/BrowserDataAccess.h"
#include "browserdata/BrowserDatabaseSnapshots.h"

#include "shell/Diagnostics.h"

#include "platform/accessibility/Accessibility.h"
#include "platform/accessibility/AccessibilityBroadcast.h"
#include "platform/dispatch/Dispatcher.h"
#include "platform/folders/Folders.h"
#include "platform/workspace/Workspace.h"
#include "windows/AX.h"
#include "windows/AppInfo.h"
#include "windows/Log.h"
#include "windows/RecencyStore.h"
#include "windows/WindowStore.h"

#include <QDir>
#include <QPointer>

namespace {

// These strings name values already stored in users' settings; changing one makes the saved value
// unreachable.
const QString enabledKey = QStringLiteral("PavrelleEnabled");
const QString tapLocationKey = QStringLiteral("PavrelleTapLocation");
const QString defaultTapLocation = QStringLiteral("annotated");
const QString setupCompletedKey = QStringLiteral("PavrelleSetupCompletedV2");
const QString setupDeferredKey = QStringLiteral("PavrelleSetupDeferredV2");

const QString launchedNotice = QStringLiteral("launched %1");
const QString servicesStartedNotice = QStringLiteral("services started: %1 apps");
const QString broadcastNotice = QStringLiteral("accessibility grant changed broadcast; trusted: %1");
const QString spaceChangedDebug = QStringLiteral("active Space changed; rescanning");

// The system announces the change before the new trust state reads back.
constexpr platform::Seconds accessibilityRecheckDelay = 0.5;
// How long quitting waits for the window store's latest list; a store stuck in a slow
// read must not keep the program from ending.
constexpr platform::Seconds quitListWait = 1.0;

QString trueOrFalse(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

AppDelegate::Services AppDelegate::Services::shared()
{
    // Services holds references, so copying it copies no service, and the services must outlive
    // the delegate.
    return {HotkeyTap::shared(), WindowStore::shared(), RecencyStore::shared()};
}

AppDelegate::AppDelegate(std::unique_ptr<BrowserInfoProvider> browser, Services services)
    : controller_(platform::Settings::shared(), std::move(browser)), services_(services)
{
    // Captures this directly: the provider belongs to controller_, which is itself a member of the
    // delegate.
    controller_.browser().onAccessibilityOff = [this](pid_t pid, const QString& appName) {
        noteBrowserWithoutAccessibility(pid, appName);
    };
}

void AppDelegate::noteBrowserWithoutAccessibility(pid_t pid, const QString& appName)
{
    // Keyed by process, so a repeated report replaces the name instead of adding an entry.
    browsersWithoutAccessibility_.insert(pid, appName);
    // Tests the pointer rather than calling setup(), which would create the window just to refresh
    // it.
    if (setup_)
        setup_->refreshStatus();
}

QStringList AppDelegate::browsersWithoutAccessibility() const
{
    QStringList names = browsersWithoutAccessibility_.values();
    // Two processes of one browser are two entries with the same name, which should be listed
    // once.
    names.removeDuplicates();
    return names;
}

bool AppDelegate::isTrusted() { return platform::Accessibility::shared().isTrusted(false); }

void AppDelegate::applicationDidFinishLaunching()
{
    Log::notice(Log::Category::app, launchedNotice.arg(Diagnostics::versionLine()));
    auto& settings = platform::Settings::shared();
    settings.registerDefaults({{enabledKey, true}, {tapLocationKey, defaultTapLocation}});
    removeRetiredSettings(settings);
    // Also done when the program terminates; doing it here clears what a run that ended abruptly
    // left behind.
    BrowserDatabase::Snapshots::removeAll();
    AX::configureGlobalTimeout();
    createStatusItem();
    updateStatusIcon();
    // Called for its effect: it creates the updater now, and later calls return the same one.
    updates();
    // A newly granted data folder is read at once: every browser window's icons anew.
    BrowserDataAccess::shared().onChange = [self = QPointer<AppDelegate>(this)] {
        if (self)
            self->controller_.refreshBrowserIcons(true);
    };
    observeAccessibilityBroadcast();

    // An unset key counts as false, so a first launch wants onboarding. Finishing or deferring it
    // turns this off, but an untrusted process gets onboarding regardless.
    const bool onboardingWanted = !settings.boolValue(setupCompletedKey).value_or(false)
                                  && !settings.boolValue(setupDeferredKey).value_or(false);
    if (isTrusted()) {
        startServices();
        if (onboardingWanted)
            showOnboardingSoon();
    } else {
        showOnboardingSoon();
    }
}

void AppDelegate::showOnboardingSoon()
{
    // Queued so that onboarding opens after the launch method has returned. configureSetup() has
    // to run before the window is shown.
    platform::Dispatcher::shared().main().async([self = QPointer<AppDelegate>(this)] {
        if (!self)
            return;
        self->configureSetup();
        self->setup().showOnboarding();
    });
}

void AppDelegate::startServices()
{
    // Makes repeated calls harmless: the handlers, the store and the workspace observer are set up
    // once.
    if (servicesStarted_ || !isTrusted())
        return;
    auto& settings = platform::Settings::shared();
    HotkeyTap& tap = services_.hotkeyTap;
    tap.setEnabled(settings.boolValue(enabledKey).value_or(true));
    // The handler is in place before the tap starts, so that an early key action is not lost.
    tap.handler = [self = QPointer<AppDelegate>(this)](const HotkeyTap::Action& action) {
        if (self)
            self->handle(action);
    };
    if (!tap.start(settings.stringValue(tapLocationKey).value_or(defaultTapLocation))) {
        // servicesStarted_ stays false, so the next call tries again. Nothing below has run yet,
        // and the retry therefore duplicates nothing.
        tapFailed_ = true;
        updateStatusIcon();
        return;
    }
    tapFailed_ = false;
    controller_.opensWithSearch = [&tap] { return tap.keepOpen(); };

    RecencyStore& recency = services_.recencyStore;
    // Set before the store starts, so the first list is not missed. The recency store is told of
    // each list even when the delegate is gone.
    services_.windowStore.onChange = [self = QPointer<AppDelegate>(this), &recency](const QList<WindowItem>& items) {
        if (self)
            self->controller_.update({items.begin(), items.end()});
        recency.note(items);
    };

    auto& workspace = platform::Workspace::shared();
    QList<AppInfo> apps;
    for (const platform::RunningApplication& application : workspace.runningApplications())
        if (application.regular)
            apps.append(AppInfo::from(application));
    // The store starts from the saved recency order and the application in front, rather than from
    // an empty history.
    services_.windowStore.start(apps, workspace.frontmostPid(), recency.load(), controller_.showsOtherSpaceWindows());

    observeWorkspace();
    servicesStarted_ = true;
    Log::notice(Log::Category::app, servicesStartedNotice.arg(apps.size()));
    updateStatusIcon();
}

void AppDelegate::observeWorkspace()
{
    WindowStore& store = services_.windowStore;
    platform::Workspace::shared().addObserver([self = QPointer<AppDelegate>(this), &store](
                                                  const platform::WorkspaceEvent& event) {
        using Kind = platform::WorkspaceEvent::Kind;
        const platform::RunningApplication& application = event.application;
        // Handled ahead of the process test, so a Space change gets through even with a pid of 0.
        if (event.kind == Kind::activeSpaceChanged) {
            Log::debug(Log::Category::spaces, spaceChangedDebug);
            store.rescanAll();
            return;
        }
        if (application.pid == 0)
            return;
        switch (event.kind) {
        case Kind::launched:
            if (application.regular)
                store.appLaunched(AppInfo::from(application));
            break;
        case Kind::terminated:
            store.appTerminated(application.pid);
            if (self) {
                self->controller_.icons().remove(application.pid);
                // The removal must stay first in the condition: it has to happen even when no
                // setup window exists. It returns the number of entries removed, so other
                // processes cause no refresh.
                if (self->browsersWithoutAccessibility_.remove(application.pid) && self->setup_)
                    self->setup_->refreshStatus();
            }
            break;
        case Kind::activated:
            // Reported as launched first, so the store knows a regular application before it is
            // told of its activation, even if no earlier launch was forwarded.
            if (application.regular)
                store.appLaunched(AppInfo::from(application));
            store.appActivated(application.pid);
            break;
        case Kind::hidden:
        case Kind::unhidden:
            // One call covers both events; the flag is true for hidden and false for unhidden.
            store.appHidden(application.pid, event.kind == Kind::hidden);
            break;
        case Kind::activeSpaceChanged:
            break;
        }
    });
}

void AppDelegate::observeAccessibilityBroadcast()
{
    if (!platform::AccessibilityBroadcast::isInstalled())
        return;
    platform::AccessibilityBroadcast::shared().observe([self = QPointer<AppDelegate>(this)] {
        if (self)
            self->accessibilityChanged();
    });
}

void AppDelegate::accessibilityChanged()
{
    // Logs the state as it reads at this moment, which can still be the old one; the decision is
    // taken after the delay.
    Log::notice(Log::Category::app, broadcastNotice.arg(trueOrFalse(isTrusted())));
    platform::Dispatcher::shared().main().asyncAfter(accessibilityRecheckDelay, [self = QPointer<AppDelegate>(this)] {
        if (!self)
            return;
        if (isTrusted())
            self->startServices();
        // Icon and setup status are refreshed whether trust was gained or lost. setup() creates
        // the window if it does not exist yet.
        self->updateStatusIcon();
        self->setup().refreshStatus();
    });
}

void AppDelegate::applicationWillTerminate()
{
    // A switch made just before the quit may not have been published yet: the store may not
    // have run the commit, or the application's activation notice may not have come.
    RecencyStore& recency = services_.recencyStore;
    // Passing the frontmost process lets the list reflect a switch whose activation event has not
    // arrived. If no list comes back, the order noted earlier is kept.
    if (const auto items = services_.windowStore.currentList(platform::Workspace::shared().frontmostPid(), quitListWait))
        recency.note(*items);
    // Must follow note(), otherwise the last switch would be missing from what is written.
    recency.flush();
    BrowserDatabase::Snapshots::removeAll();
}

void AppDelegate::stopServices() { services_.windowStore.stop(); }

SetupWindow& AppDelegate::setup()
{
    // Made on first use and then kept, so references returned earlier stay valid for the
    // delegate's lifetime.
    if (!setup_)
        setup_ = std::make_unique<SetupWindow>(controller_, services_.hotkeyTap);
    return *setup_;
}

// This build carries no update framework: packages update through the system's package manager.
PavrelleUpdates& AppDelegate::updates()
{
    if (!updates_)
        updates_ = std::make_unique<PavrelleUpdates>(QJsonObject());
    return *updates_;
}
