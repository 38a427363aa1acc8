#pragma once

#include "platform/sim/SimDesktop.h"
#include "support/TestEnvironment.h"

// TestEnvironment plus a simulated desktop installed as the accessibility, window
// server and workspace services. Reads that are given a cost move virtual time.
class SimDesktopTest : public TestEnvironment {
protected:
    SimDesktopTest();
    ~SimDesktopTest() override;

    platform::sim::SimDesktop& desktop() { return desktop_; }

    // Launches an application without announcing it.
    platform::Element launch(pid_t pid, const QString& bundleID, double launchTime = 1'700'000'000.0);

private:
    platform::sim::SimDesktop desktop_;
};
