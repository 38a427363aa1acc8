#pragma once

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
        connection_ = platform::x11::Connection::open(desktop_->display());
        ASSERT_TRUE(connection_);
    }
    void TearDown() override
    {
        connection_.reset();
        desktop_.reset();
    }

    VirtualDesktop& desktop() { return *desktop_; }
    platform::x11::Connection& connection() { return *connection_; }

    // A test window that the window manager has taken on (null when it did not in time).
    std::unique_ptr<TestWindow> managedWindow(const TestWindow::Spec& spec);

private:
    std::unique_ptr<VirtualDesktop> desktop_;
    std::unique_ptr<platform::x11::Connection> connection_;
};
