#include "support/SimSwitcherEnvironment.h"

SimSwitcherEnvironment::SimSwitcherEnvironment(platform::Settings& settings,
                                               platform::sim::VirtualDispatcher& dispatcher)
    : dispatcher_(dispatcher)
{
    platform::Screens::install(&screens);
    platform::DisplaySettings::install(&displaySettings);
    platform::Announcer::install(&announcer);
    platform::TapHost::install(&tapHost);
    auto simulated = std::make_unique<SimBrowserInfoProvider>();
    provider = simulated.get();
    controller_ = std::make_unique<SwitcherController>(settings, std::move(simulated));
}

SimSwitcherEnvironment::~SimSwitcherEnvironment()
{
    controller_.reset();
    dispatcher_.runUntilIdle();
    platform::TapHost::install(nullptr);
    platform::Screens::install(nullptr);
    platform::DisplaySettings::install(nullptr);
    platform::Announcer::install(nullptr);
}
