#pragma once

#include "shell/SetupWindow.h"
#include "browserdata/BrowserInfoProvider.h"
#include "platform/settings/Settings.h"
#include "switcher/HotkeyTap.h"
#include "switcher/controller/SwitcherController.h"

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
    // Maps one key action onto the switcher.
    void handle(const HotkeyTap::Action& action);

    void updateStatusIcon();
    void configureSetup();

    SwitcherController& controller() { return controller_; }
    bool servicesStarted() const { return servicesStarted_; }
    bool tapFailed() const { return tapFailed_; }
    // The onboarding window, made on first use.
    SetupWindow& setup();

private:
    void observeWorkspace();
    void observeAccessibilityBroadcast();
    void showOnboardingSoon();
    void removeDatabaseSnapshots();
    static bool isTrusted();

    SwitcherController controller_;
    Services services_;
    bool servicesStarted_ = false;
    bool tapFailed_ = false;
    std::unique_ptr<SetupWindow> setup_;
};
