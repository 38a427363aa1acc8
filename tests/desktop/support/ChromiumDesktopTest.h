#pragma once

#include "desktop/support/ChromiumBrowser.h"
#include "desktop/support/DesktopTest.h"

#include <memory>

// A test desktop whose session bus has the accessibility switch on, as Chromium needs to
// show its tree, and the Chromium a test starts on it.
class ChromiumDesktopTest : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(desktop().startSessionBus());
        ASSERT_TRUE(desktop().turnAccessibilityOn());
    }
    void TearDown() override
    {
        // Before its desktop and bus go.
        browser.reset();
        DesktopTest::TearDown();
    }

    std::unique_ptr<ChromiumBrowser> browser;
};
