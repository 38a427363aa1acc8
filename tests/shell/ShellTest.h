#pragma once

#include "shell/AppDelegate.h"

#include "browser/AccessibilityNavigationActions.h"
#include "browser/AccessibilityTabObserver.h"
#include "platform/sim/SimAccessibilityBroadcast.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimFolderPanels.h"
#include "platform/sim/SimLoginItem.h"
#include "platform/sim/SimPasteboard.h"
#include "platform/sim/SimRelauncher.h"
#include "platform/sim/SimStatusItem.h"
#include "platform/sim/SimSystemSettings.h"
#include "support/SimDesktopTest.h"
#include "support/SimSessionServices.h"
#include "windows/RecencyStore.h"
#include "windows/WindowStore.h"

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// The simulated desktop with key taps, the permission broadcast, screens and sound,
// the program's own browser services, and an application delegate over fresh
// services with its real switcher controller.
class ShellTest : public SimDesktopTest {
protected:
    ShellTest();
    ~ShellTest() override;

    // Both the accessibility trust check and the taps' permission.
    void setTrusted(bool trusted);
    // Makes the delegate (reading the settings as they are now) and runs its launch.
    AppDelegate& launchDelegate();
    AppDelegate& delegate() { return *delegate_; }
    SwitcherController& controller() { return delegate_->controller(); }
    void destroyDelegate() { delegate_.reset(); }

    // Window numbers of the newest list the switcher was given.
    QList<uint32_t> publishedWindows();
    // How many lines of the category the log holds that begin with the prefix.
    int linesStartingWith(const QString& category, const QString& prefix);

    platform::sim::SimTapHost& taps() { return services_.tapHost; }
    platform::sim::SimAccessibilityBroadcast& broadcast() { return broadcast_; }
    platform::sim::SimSound& sound() { return services_.sound; }
    platform::sim::SimStatusItem& statusItem() { return statusItem_; }
    platform::sim::SimPasteboard& pasteboard() { return pasteboard_; }
    platform::sim::SimAlerts& alerts() { return alerts_; }
    platform::sim::SimFolderPanels& folderPanels() { return folderPanels_; }
    platform::sim::SimLoginItem& loginItem() { return loginItem_; }
    platform::sim::SimRelauncher& relauncher() { return relauncher_; }
    platform::sim::SimSystemSettings& systemSettings() { return systemSettings_; }
    HotkeyTap& hotkeyTap() { return *hotkeyTap_; }
    WindowStore& windowStore() { return *windowStore_; }
    RecencyStore& recencyStore() { return *recencyStore_; }

private:
    SimSessionServices services_;
    platform::sim::SimAccessibilityBroadcast broadcast_;
    platform::sim::SimStatusItem statusItem_;
    platform::sim::SimPasteboard pasteboard_;
    platform::sim::SimAlerts alerts_;
    platform::sim::SimFolderPanels folderPanels_;
    platform::sim::SimLoginItem loginItem_;
    platform::sim::SimRelauncher relauncher_;
    platform::sim::SimSystemSettings systemSettings_;
    std::unique_ptr<AccessibilityNavigationActions> navigation_;
    std::unique_ptr<AccessibilityTabObserver> tabObserver_;
    std::shared_ptr<HotkeyTap> hotkeyTap_;
    std::unique_ptr<WindowStore> windowStore_;
    std::unique_ptr<RecencyStore> recencyStore_;
    std::unique_ptr<AppDelegate> delegate_;
};
