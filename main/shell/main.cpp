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
#include "platform/x11/X11Desktop.h"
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

    AppDelegate delegate(std::make_unique<AccessibilityBrowserInfoProvider>());
    TerminationSignals::whenReceived(&delegate, &QCoreApplication::quit);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return app.exec();
}
