#pragma once

#include "desktop/support/DesktopDispatcher.h"
#include "desktop/support/TestWindow.h"
#include "desktop/support/VirtualDesktop.h"

#include "platform/x11/Connection.h"


#include <gtest/gtest.h>

// A fresh X server and window manager for each test, and a connection of the code under
// test's own (apart from the one the desktop helper watches with).
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktop_ = VirtualDesktop::start();
        ASSERT_TRUE(desktop_) << "Xvfb and openbox could not be started";
        // The code under test finds the display as a program does, through $DISPLAY.
        qputenv("DISPLAY", desktop_->display());
        platform::Dispatcher::install(&dispatcher_);
        desktop_->alsoRun(dispatcher_.wakeFd(), [this] { return dispatcher_.runPending(); });
        connection_ = platform::x11::Connection::open(desktop_->display());
        ASSERT_TRUE(connection_);
    }
    void TearDown() override
    {
        connection_.reset();
        desktop_.reset();
        platform::Dispatcher::install(nullptr);
    }

    VirtualDesktop& desktop() { return *desktop_; }
    platform::x11::Connection& connection() { return *connection_; }
    DesktopDispatcher& dispatcher() { return dispatcher_; }

    // A test window that the window manager has taken on (null when it did not in time).
    std::unique_ptr<TestWindow> managedWindow(const TestWindow::Spec& spec);
    // Moves a client to another desktop than the current one, where it is not shown.
    void moveAway(xcb_window_t window, uint32_t desktopNumber);

private:
    DesktopDispatcher dispatcher_;
    std::unique_ptr<VirtualDesktop> desktop_;
    std::unique_ptr<platform::x11::Connection> connection_;
};
