#pragma once

#include "support/TestEnvironment.h"

#include "platform/sim/RecordingAnnouncer.h"
#include "platform/sim/SimDisplaySettings.h"
#include "platform/sim/SimScreens.h"

// The test environment plus simulated screens, display options and a screen
// reader that only listens.
class PresentationTest : public TestEnvironment {
protected:
    PresentationTest();
    ~PresentationTest() override;

    platform::sim::SimScreens& screens() { return screens_; }
    platform::sim::SimDisplaySettings& display() { return display_; }
    platform::sim::RecordingAnnouncer& announcer() { return announcer_; }

private:
    platform::sim::SimScreens screens_;
    platform::sim::SimDisplaySettings display_;
    platform::sim::RecordingAnnouncer announcer_;
};
