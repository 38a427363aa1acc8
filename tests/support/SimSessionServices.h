#pragma once

#include "platform/sim/RecordingAnnouncer.h"
#include "platform/sim/SimDisplaySettings.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimSound.h"
#include "platform/sim/SimTapHost.h"

// The simulated services a switching session reaches beyond the desktop and the browsers:
// screens, display settings, announcer, key-tap host and sound, installed while this lives.
struct SimSessionServices {
    SimSessionServices();
    ~SimSessionServices();
    SimSessionServices(const SimSessionServices&) = delete;
    SimSessionServices& operator=(const SimSessionServices&) = delete;

    platform::sim::SimScreens screens;
    platform::sim::SimDisplaySettings displaySettings;
    platform::sim::RecordingAnnouncer announcer;
    platform::sim::SimTapHost tapHost;
    platform::sim::SimSound sound;
};
