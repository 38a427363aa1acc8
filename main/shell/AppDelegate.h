#pragma once

#include "shell/PavrelleUpdates.h"
#include "shell/SetupWindow.h"
#include "browserdata/BrowserInfoProvider.h"
#include "platform/application/Alerts.h"
#include "platform/statusitem/Menu.h"
#include "platform/settings/Settings.h"
#include "switcher/HotkeyTap.h"
#include "switcher/controller/SwitcherController.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <array>
#include <memory>

class RecencyStore;
class WindowStore;

// The application delegate: launches the program, starts its services once the
// process is trusted for accessibility, and wires the window store, the key taps
// and the switcher together. Main thread only.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // The single-instance services the delegate starts and feeds; the program's
    // own ones unless a test brings fresh ones.
    struct Services {
        HotkeyTap& hotkeyTap;
        WindowStore& windowStore;
        RecencyStore& recencyStore;

        static Services shared();
    };

    // Settings no build reads any more, deleted at every launch.
    static const std::array<QString, 18> retiredSettings;

    // The switcher controller is made over the program's settings and owns the browser provider.
    explicit AppDelegate(std::unique_ptr<BrowserInfoProvider> browser, Services services = Services::shared());

    // Deletes the retired settings, and the older single shortcut once the stored
    // shortcut bindings can be read.
    static void removeRetiredSettings(platform::Settings& settings);

    void applicationDidFinishLaunching();
    // Starts the key taps, the window store and the workspace forwarding, once; does
    // nothing while the process is not trusted. A failed tap start may be retried.
    void startServices();
    void accessibilityChanged();
    void applicationWillTerminate();
    // Stops what the started services watch on threads of their own, for the program's end.
    void stopServices();
    // Maps one key action onto the switcher.
    void handle(const HotkeyTap::Action& action);

    // Key monitoring switched on by the user; switching it off also closes an open switcher.
    bool isEnabled() const;
    void setEnabled(bool enabled);

    // The status menu, built anew each time it opens from the settings and states of the moment.
    platform::Menu menuNeedsUpdate();
    void toggleEnabled();
    void selectTreeOrder(const platform::MenuItem& item);
    void togglePlaceHistory();
    void toggleOtherSpaceWindows();
    void toggleSwitcherKeepOpen();

    // The menu's actions on shortcuts, language, onboarding, settings, diagnostics, login and relaunch.
    void toggleSwitcherShortcut(const platform::MenuItem& item);
    void addSwitcherShortcut();
    void changeLanguage(const platform::MenuItem& item);
    void showSetup();
    void openAccessibilitySettings();
    void copyDiagnostics();
    void toggleLoginItem();
    void relaunch();
    void configureSetup();

    // The site-icon submenu's actions. A grant item carries its browser's "folder" and "name".
    void enableSiteIcons(const platform::MenuItem& item);
    void reloadBrowserIcons();
    void toggleAutoFetchIcons();
    // Shows the result of a bulk icon refresh once no switching session is open.
    void showSiteIconResult(const platform::Alert& alert);
    bool refreshingSiteIcons() const { return refreshingSiteIcons_; }

    void checkForUpdates();
    // Shows the mark on the status item, dimmed while key monitoring is not running.
    void updateStatusIcon();

    SwitcherController& controller() { return controller_; }
    HotkeyTap& hotkeyTap() { return services_.hotkeyTap; }
    RecencyStore& recencyStore() { return services_.recencyStore; }
    bool servicesStarted() const { return servicesStarted_; }
    bool tapFailed() const { return tapFailed_; }
    // The onboarding window, made on first use.
    SetupWindow& setup();
    // The updater, made on first use.
    PavrelleUpdates& updates();
    bool updatesConfigured() { return updates().isConfigured(); }

private:
    void createStatusItem();
    platform::MenuItem shortcutsMenu();
    platform::MenuItem siteIconsMenu();
    platform::MenuItem languageMenu();
    // Runs an alert with one button after bringing the program forward.
    static void showNotice(const QString& message, const QString& informativeText);

    void observeWorkspace();
    void observeAccessibilityBroadcast();
    void showOnboardingSoon();
    static bool isTrusted();
    void noteBrowserWithoutAccessibility(pid_t pid, const QString& appName);
    QStringList browsersWithoutAccessibility() const;

    SwitcherController controller_;
    Services services_;
    bool servicesStarted_ = false;
    bool tapFailed_ = false;
    bool refreshingSiteIcons_ = false;
    std::unique_ptr<SetupWindow> setup_;
    std::unique_ptr<PavrelleUpdates> updates_;
    // Running browser processes with their accessibility tree off, by process.
    QMap<pid_t, QString> browsersWithoutAccessibility_;
};
