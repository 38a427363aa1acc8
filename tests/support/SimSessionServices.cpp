/*
 * Makes the struct's own simulated screens, display settings, announcer and tap host the platform
 * services, and installs null for them in reverse order before the members are destroyed.
 */
#include "support/SimSessionServices.h"

SimSessionServices::SimSessionServices()
{
    platform::Screens::install(&screens);
    platform::DisplaySettings::install(&displaySettings);
    platform::Announcer::install(&announcer);
    platform::TapHost::install(&tapHost);
}

SimSessionServices::~SimSessionServices()
{
    platform::TapHost::install(nullptr);
    platform::Announcer::install(nullptr);
    platform::DisplaySettings::install(nullptr);
    platform::Screens::install(nullptr);
}
