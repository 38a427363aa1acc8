#include "shell/AppDelegate.h"
#include "shell/DesktopServices.h"
#include "shell/SettingsDomain.h"
#include "shell/SettingsMigration.h"
#include "shell/TerminationSignals.h"

#include "browserdata/AccessibilityBrowserInfoProvider.h"
#include "platform/dispatch/ThreadDispatcher.h"
#include "platform/log/JournalLog.h"
#include "platform/settings/SettingsStore.h"
#include "platform/x11/ProgramInstance.h"
#include "platform/x11/QtDisplayLoss.h"
#include "platform/x11/SessionBusWatch.h"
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
const QString sessionBusGoneNotice = QStringLiteral("the session bus went away; quitting");
const QString displayGoneNotice = QStringLiteral("the X display went away; quitting");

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

    // Logging first: settings are read and written from the first steps on.
    platform::JournalLog log;
    platform::SystemLog::install(&log);
    const QString bundleID = Log::subsystem();
    platform::SettingsStore settings(SettingsDomain::filePath(bundleID));
    settings.onWriteFailure = [](const QString& problem) { Log::error(Log::Category::app, problem); };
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
    if (!settings.loadProblem().isEmpty())
        Log::error(Log::Category::app, settings.loadProblem());
    auto services = DesktopServices::start(*instance);
    if (!services) {
        Log::error(Log::Category::app, desktopUnavailableError);
        return EXIT_FAILURE;
    }

    const SiteIconDownload::Session iconDownloads;
    auto delegate = std::make_unique<AppDelegate>(std::make_unique<AccessibilityBrowserInfoProvider>(iconDownloads));
    // The window order is saved first, while the threads that know it still work; then no
    // thread may be left working when the delegate and the services it uses go, in the
    // reverse order of their start. Site-icon transfers are cut short, as the threads
    // that run them are waited for.
    const auto end = [&] {
        delegate->applicationWillTerminate();
        iconDownloads.cancellation->cancel();
        delegate->stopServices();
        dispatcher.stop();
        delegate.reset();
        services.reset();
    };
    instance->onShow = [&delegate] { delegate->showSetup(); };
    instance->onReplace = [] { QCoreApplication::quit(); };
    TerminationSignals::whenReceived(&app, &QCoreApplication::quit);
    platform::x11::SessionBusWatch sessionBus(
        [] {
            Log::notice(Log::Category::app, sessionBusGoneNotice);
            QCoreApplication::quit();
        },
        &app);
    // Qt ends the process as soon as it finds the X server gone, from inside its event loop,
    // which then never returns: the program ends there, as it would after the loop. What is
    // left afterwards is Qt's own, which cannot be taken down outside its loop, and holds
    // nothing to save.
    platform::x11::QtDisplayLoss::whenLost([&end] {
        Log::notice(Log::Category::app, displayGoneNotice);
        end();
        std::fflush(nullptr);
        std::_Exit(EXIT_SUCCESS);
    });
    QTimer::singleShot(0, delegate.get(), &AppDelegate::applicationDidFinishLaunching);
    const int status = app.exec();
    end();
    return status;
}
