/*
 * Installs the fixture's own screens, display settings and announcer as platform services, and
 * installs null before those members are destroyed.
 */
#include "support/PresentationTest.h"

PresentationTest::PresentationTest()
{
    platform::Screens::install(&screens_);
    platform::DisplaySettings::install(&display_);
    platform::Announcer::install(&announcer_);
}

PresentationTest::~PresentationTest()
{
    platform::Screens::install(nullptr);
    platform::DisplaySettings::install(nullptr);
    platform::Announcer::install(nullptr);
}
