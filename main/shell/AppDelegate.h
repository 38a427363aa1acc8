#pragma once

#include "platform/settings/Settings.h"

#include <QString>

#include <array>

// The application delegate: launches the program, starts its services once the
// process is trusted, and wires the window store, key taps and switcher together.
class AppDelegate {
public:
    // Settings no build reads any more, deleted at every launch.
    static const std::array<QString, 18> retiredSettings;

    // Deletes the retired settings, and the older single shortcut once the stored
    // shortcut bindings can be read.
    static void removeRetiredSettings(platform::Settings& settings);
};
