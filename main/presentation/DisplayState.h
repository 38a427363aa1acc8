#pragma once

#include "platform/screens/DisplaySettings.h"

// The display options in force now; the defaults (light, no accessibility
// options) before the platform has installed its reader.
inline platform::DisplayOptions currentDisplayOptions()
{
    return platform::DisplaySettings::isInstalled() ? platform::DisplaySettings::shared().options() : platform::DisplayOptions{};
}
