/*
 * Builds and takes down the surroundings the shell tests share. The constructor installs simulated
 * platform services and the program's real browser services as global instances; launchDelegate
 * then makes fresh stores and a delegate over them. The destructor goes the other way, delegate
 * first, so that nothing still running reaches a service that is gone.
 */
#include "ShellTest.h"

#include "browserdata/AccessibilityBrowserInfoProvider.h"

ShellTest::ShellTest()
{
    platform::AccessibilityBroadcast::install(&broadcast_);
    platform::StatusItem::install(&statusItem_);
    platform::Pasteboard::install(&pasteboard_);
    platform::Alerts::install(&alerts_);
    platform::FolderPanels::install(&folderPanels_);
    platform::LoginItem::install(&loginItem_);
    platform::Relauncher::install(&relauncher_);
    platform::SystemSettings::install(&systemSettings_);
    navigation_ = std::make_unique<AccessibilityNavigationActions>(&BrowserInfoProvider::stripTargets);
    BrowserNavigationActions::install(navigation_.get());
    tabObserver_ = std::make_unique<AccessibilityTabObserver>();
    BrowserTabObserver::install(tabObserver_.get());
}

ShellTest::~ShellTest()
{
    // The delegate was given references to the tap and the stores, so it must go before them.
    // Settling then runs the work it left behind while the services are still installed.
    delegate_.reset();
    settle();
    windowStore_.reset();
    // Uninstalled before the objects are destroyed, so the global pointers never dangle.
    BrowserTabObserver::install(nullptr);
    BrowserNavigationActions::install(nullptr);
    tabObserver_.reset();
    navigation_.reset();
    settle();
    // These point to members of this fixture, which die once this body ends.
    platform::SystemSettings::install(nullptr);
    platform::Relauncher::install(nullptr);
    platform::LoginItem::install(nullptr);
    platform::FolderPanels::install(nullptr);
    platform::Alerts::install(nullptr);
    platform::Pasteboard::install(nullptr);
    platform::StatusItem::install(nullptr);
    platform::AccessibilityBroadcast::install(nullptr);
}

void ShellTest::setTrusted(bool trusted)
{
    desktop().setTrusted(trusted);
    // The tap host keeps its own permission; setting only one of the two would leave a mixed
    // state.
    services_.tapHost.setTrusted(trusted);
}

AppDelegate& ShellTest::launchDelegate()
{
    hotkeyTap_ = std::make_shared<HotkeyTap>();
    windowStore_ = std::make_unique<WindowStore>();
    recencyStore_ = std::make_unique<RecencyStore>();
    // Stores and tap come first because the delegate receives them by reference.
    delegate_ = std::make_unique<AppDelegate>(std::make_unique<AccessibilityBrowserInfoProvider>(),
                                              AppDelegate::Services{*hotkeyTap_, *windowStore_, *recencyStore_});
    delegate_->applicationDidFinishLaunching();
    return *delegate_;
}

QList<uint32_t> ShellTest::publishedWindows()
{
    QList<uint32_t> numbers;
    for (const WindowItem& item : controller().items())
        numbers.append(item.id);
    return numbers;
}

int ShellTest::linesStartingWith(const QString& category, const QString& prefix)
{
    int count = 0;
    for (const QString& message : log().messages(category))
        count += message.startsWith(prefix) ? 1 : 0;
    return count;
}
