/*
 * Creates the desktop's platform services and registers them where the rest of the program looks
 * them up. start() connects to the desktop first and gives up if that fails, so the constructor
 * can rely on a working desktop. The services are members registered by address, which ties their
 * registration to the lifetime of this one object.
 */
#include "shell/DesktopServices.h"

#include "browserdata/BrowserInfoProvider.h"

#include <QCoreApplication>

std::unique_ptr<DesktopServices> DesktopServices::start(platform::x11::ProgramInstance& instance)
{
    auto desktop = platform::x11::X11Desktop::install();
    if (!desktop)
        return nullptr;
    // The constructor is private, so std::make_unique cannot call it.
    return std::unique_ptr<DesktopServices>(new DesktopServices(std::move(desktop), instance));
}

// Members are built in the order of their declaration, so desktop_ is taken over before any other
// service is made. A QCoreApplication must already exist, because the login item asks it for the
// program's path.
DesktopServices::DesktopServices(std::unique_ptr<platform::x11::X11Desktop> desktop,
                                 platform::x11::ProgramInstance& instance)
    : desktop_(std::move(desktop)), navigation_(&BrowserInfoProvider::stripTargets),
      loginItem_(platform::x11::XdgLoginItem::defaultFolder(), QCoreApplication::applicationFilePath()),
      relauncher_(instance)
{
    // Only pointers to members are handed over, so the object has to stay at its address while
    // they are installed; copying is deleted for it.
    platform::TapHost::install(&taps_);
    platform::Screens::install(&screens_);
    platform::Announcer::install(&announcer_);
    platform::Sound::install(&sound_);
    platform::AccessibilityBroadcast::install(&accessibilityBroadcast_);
    BrowserNavigationActions::install(&navigation_);
    BrowserTabObserver::install(&tabObserver_);
    platform::StatusItem::install(&statusItem_);
    platform::Pasteboard::install(&pasteboard_);
    platform::Alerts::install(&alerts_);
    platform::FolderPanels::install(&folderPanels_);
    platform::LoginItem::install(&loginItem_);
    platform::SystemSettings::install(&systemSettings_);
    platform::Relauncher::install(&relauncher_);
}

// Each is taken away before the members go, in the reverse order; the desktop's own go last.
DesktopServices::~DesktopServices()
{
    platform::Relauncher::install(nullptr);
    platform::SystemSettings::install(nullptr);
    platform::LoginItem::install(nullptr);
    platform::FolderPanels::install(nullptr);
    platform::Alerts::install(nullptr);
    platform::Pasteboard::install(nullptr);
    platform::StatusItem::install(nullptr);
    BrowserTabObserver::install(nullptr);
    BrowserNavigationActions::install(nullptr);
    platform::AccessibilityBroadcast::install(nullptr);
    platform::Sound::install(nullptr);
    platform::Announcer::install(nullptr);
    platform::Screens::install(nullptr);
    platform::TapHost::install(nullptr);
}
