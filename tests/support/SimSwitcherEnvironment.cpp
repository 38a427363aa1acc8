/*
 * Builds a switcher controller around a simulated browser provider, and on destruction removes it
 * and drains the dispatcher.
 */
#include "support/SimSwitcherEnvironment.h"

SimSwitcherEnvironment::SimSwitcherEnvironment(platform::Settings& settings,
                                               platform::sim::VirtualDispatcher& dispatcher)
    : dispatcher_(dispatcher)
{
    auto simulated = std::make_unique<SimBrowserInfoProvider>();
    // Taken before the move, as the local pointer is empty afterwards. It is valid only while the
    // controller lives.
    provider = simulated.get();
    controller_ = std::make_unique<SwitcherController>(settings, std::move(simulated));
}

SimSwitcherEnvironment::~SimSwitcherEnvironment()
{
    // Both steps belong in the body: members and the base class are destroyed after it, so the
    // tasks run here still find their services installed.
    controller_.reset();
    dispatcher_.runUntilIdle();
}
