#include "shell/AppDelegate.h"
#include "shell/SettingsDomain.h"
#include "shell/SettingsMigration.h"
#include "shell/TerminationSignals.h"

#include "browser/AccessibilityNavigationActions.h"
#include "browser/AccessibilityTabObserver.h"
#include "browserdata/AccessibilityBrowserInfoProvider.h"
#include "platform/dispatch/ThreadDispatcher.h"
#include "platform/log/JournalLog.h"
#include "platform/screens/QtAnnouncer.h"
#include "platform/screens/QtScreens.h"
#include "platform/settings/SettingsStore.h"
#include "platform/x11/ProgramInstance.h"
#include "platform/x11/QtAlerts.h"
#include "platform/x11/QtPasteboard.h"
#include "platform/x11/QtStatusItem.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Relauncher.h"
#include "platform/x11/X11SystemSettings.h"
#include "platform/x11/XdgLoginItem.h"
#include "platform/x11/X11AccessibilityBroadcast.h"
#include "platform/x11/X11Sound.h"
#include "platform/x11/X11TapHost.h"
#include "windows/Log.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include <xcb/xcb.h>

namespace {
const QString desktopUnavailableError = QStringLiteral("no X display can be reached; quitting");
const QString handedOverNotice = QStringLiteral("already running on this display; its setup window opens");
const QString instanceUnclaimedError = QStringLiteral("the running instance could not be reached; quitting");

// Qt aborts the process when its window system cannot connect, so look first.
bool displayReachable()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}
} // namespace

int main(int argc, char** argv)
{
    TerminationSignals::block();

    const QString bundleID = Log::subsystem();
    platform::SettingsStore settings(SettingsDomain::filePath(bundleID));
    platform::Settings::install(&settings);
    SettingsMigration::run(settings, bundleID, SettingsMigration::previousSettings);
    SettingsMigration::keepOpenForExistingUsers(settings, SettingsMigration::savedPavrelleKeys);

    if (!displayReachable()) {
        std::fprintf(stderr, "pavrelle: %s\n", qPrintable(desktopUnavailableError));
        return EXIT_FAILURE;
    }
    QApplication app(argc, argv);
    // A status-bar program: it has no main window, and closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // One switcher per display: a second start opens the running one's setup window instead.
    auto [claim, instance] = platform::x11::ProgramInstance::claim(qgetenv("DISPLAY"));
    if (claim != platform::x11::ProgramInstance::Outcome::running) {
        const bool handedOver = claim == platform::x11::ProgramInstance::Outcome::handedOver;
        std::fprintf(stderr, "pavrelle: %s\n", qPrintable(handedOver ? handedOverNotice : instanceUnclaimedError));
        return handedOver ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    platform::ThreadDispatcher dispatcher;
    platform::Dispatcher::install(&dispatcher);
    platform::JournalLog log;
    platform::SystemLog::install(&log);
    if (!settings.loadProblem().isEmpty())
        Log::error(Log::Category::app, settings.loadProblem());
    // Windows, workspace, panel focus and display settings (compositor included).
    const auto desktop = platform::x11::X11Desktop::install();
    if (!desktop) {
        Log::error(Log::Category::app, desktopUnavailableError);
        return EXIT_FAILURE;
    }
    platform::x11::X11TapHost taps;
    platform::TapHost::install(&taps);

    platform::QtScreens screens;
    platform::Screens::install(&screens);
    platform::QtAnnouncer announcer;
    platform::Announcer::install(&announcer);
    platform::x11::X11Sound sound;
    platform::Sound::install(&sound);
    // Turning the desktop's accessibility switch on grants the permission while running.
    platform::x11::X11AccessibilityBroadcast accessibilityBroadcast;
    platform::AccessibilityBroadcast::install(&accessibilityBroadcast);
    // Browser tabs are read, selected and followed through the browsers' accessibility.
    AccessibilityNavigationActions navigation(&BrowserInfoProvider::stripTargets);
    BrowserNavigationActions::install(&navigation);
    AccessibilityTabObserver tabObserver;
    BrowserTabObserver::install(&tabObserver);

    platform::x11::QtStatusItem statusItem;
    platform::StatusItem::install(&statusItem);
    platform::x11::QtPasteboard pasteboard;
    platform::Pasteboard::install(&pasteboard);
    platform::x11::QtAlerts alerts;
    platform::Alerts::install(&alerts);
    platform::x11::XdgLoginItem loginItem(platform::x11::XdgLoginItem::defaultFolder(),
                                          QCoreApplication::applicationFilePath());
    platform::LoginItem::install(&loginItem);
    platform::x11::X11SystemSettings systemSettings;
    platform::SystemSettings::install(&systemSettings);
    platform::x11::X11Relauncher relauncher(*instance);
    platform::Relauncher::install(&relauncher);

    AppDelegate delegate(std::make_unique<AccessibilityBrowserInfoProvider>());
    instance->onShow = [&delegate] { delegate.showSetup(); };
    instance->onReplace = [] { QCoreApplication::quit(); };
    TerminationSignals::whenReceived(&delegate, &QCoreApplication::quit);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return app.exec();
}
