#pragma once

#include "RecordingController.h"

#include "shell/AppDelegate.h"

#include "platform/sim/SimAccessibilityBroadcast.h"
#include "platform/sim/SimTapHost.h"
#include "support/SimDesktopTest.h"
#include "windows/RecencyStore.h"
#include "windows/WindowStore.h"

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// The simulated desktop with key taps and the permission broadcast, and an
// application delegate over fresh services and a recording switcher controller.
class ShellTest : public SimDesktopTest {
protected:
    ShellTest();
    ~ShellTest() override;

    // Both the accessibility trust check and the taps' permission.
    void setTrusted(bool trusted);
    // Makes the delegate (reading the settings as they are now) and runs its launch;
    // without a controller of its own it gets a recording one.
    AppDelegate& launchDelegate(std::unique_ptr<SwitcherControllerSeam> controller = nullptr);
    AppDelegate& delegate() { return *delegate_; }
    void destroyDelegate() { delegate_.reset(); }

    // Window numbers of the newest list the switcher was given.
    QList<uint32_t> publishedWindows() const;
    // How many lines of the category the log holds that begin with the prefix.
    int linesStartingWith(const QString& category, const QString& prefix);

    platform::sim::SimTapHost& taps() { return taps_; }
    platform::sim::SimAccessibilityBroadcast& broadcast() { return broadcast_; }
    RecordingController& controller() { return *controller_; }
    // The calls the controller received, kept after the delegate and its controller are gone.
    QStringList& controllerCalls() { return *controllerCalls_; }
    HotkeyTap& hotkeyTap() { return *hotkeyTap_; }
    WindowStore& windowStore() { return *windowStore_; }
    RecencyStore& recencyStore() { return *recencyStore_; }

private:
    platform::sim::SimTapHost taps_;
    platform::sim::SimAccessibilityBroadcast broadcast_;
    std::shared_ptr<HotkeyTap> hotkeyTap_;
    std::unique_ptr<WindowStore> windowStore_;
    std::unique_ptr<RecencyStore> recencyStore_;
    RecordingController* controller_ = nullptr;
    std::shared_ptr<QStringList> controllerCalls_;
    std::unique_ptr<AppDelegate> delegate_;
};
