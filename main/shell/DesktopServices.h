#pragma once

#include "browser/AccessibilityNavigationActions.h"
#include "browser/AccessibilityTabObserver.h"
#include "platform/screens/QtScreens.h"
#include "platform/x11/AtspiAnnouncer.h"
#include "platform/x11/ProgramInstance.h"
#include "platform/x11/QtAlerts.h"
#include "platform/x11/QtFolderPanels.h"
#include "platform/x11/QtPasteboard.h"
#include "platform/x11/QtStatusItem.h"
#include "platform/x11/X11AccessibilityBroadcast.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Relauncher.h"
#include "platform/x11/X11Sound.h"
#include "platform/x11/X11SystemSettings.h"
#include "platform/x11/X11TapHost.h"
#include "platform/x11/XdgLoginItem.h"

#include <memory>

// The platform services the program runs on, installed in this order when made and taken
// away in the reverse order when destroyed. Nothing may still be working on another
// thread when they go.
class DesktopServices {
public:
    // Null when no X display can be reached. `instance` is this program's claim on the display.
    static std::unique_ptr<DesktopServices> start(platform::x11::ProgramInstance& instance);
    ~DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

private:
    DesktopServices(std::unique_ptr<platform::x11::X11Desktop> desktop, platform::x11::ProgramInstance& instance);

    // Windows, workspace, panel focus and display settings (compositor included).
    std::unique_ptr<platform::x11::X11Desktop> desktop_;
    platform::x11::X11TapHost taps_;
    platform::QtScreens screens_;
    platform::x11::AtspiAnnouncer announcer_;
    platform::x11::X11Sound sound_;
    // Turning the desktop's accessibility switch on grants the permission while running.
    platform::x11::X11AccessibilityBroadcast accessibilityBroadcast_;
    // Browser tabs are read, selected and followed through the browsers' accessibility.
    AccessibilityNavigationActions navigation_;
    AccessibilityTabObserver tabObserver_;
    platform::x11::QtStatusItem statusItem_;
    platform::x11::QtPasteboard pasteboard_;
    platform::x11::QtAlerts alerts_;
    platform::x11::QtFolderPanels folderPanels_;
    platform::x11::XdgLoginItem loginItem_;
    platform::x11::X11SystemSettings systemSettings_;
    platform::x11::X11Relauncher relauncher_;
};
