#pragma once

#include "platform/settings/Settings.h"
#include "platform/sim/VirtualDispatcher.h"
#include "support/SimBrowserInfoProvider.h"
#include "support/SimBrowserNavigationActions.h"
#include "support/SimBrowserTabObserver.h"
#include "support/SimSessionServices.h"
#include "switcher/controller/SwitcherController.h"

#include <memory>

// A switcher controller with every service it reaches beyond the desktop simulated
// and installed: the session's services, browser navigation, tab observer and browser
// provider. The dispatcher, the settings and the desktop must be installed before it is
// made. On the way out the controller goes first and what it left on the main queue
// runs, then the services are removed.
class SimSwitcherEnvironment : public SimSessionServices {
public:
    SimSwitcherEnvironment(platform::Settings& settings, platform::sim::VirtualDispatcher& dispatcher);
    ~SimSwitcherEnvironment();
    SimSwitcherEnvironment(const SimSwitcherEnvironment&) = delete;
    SimSwitcherEnvironment& operator=(const SimSwitcherEnvironment&) = delete;

    SwitcherController& controller() const { return *controller_; }

    SimBrowserNavigationActions navigation;
    SimBrowserTabObserver tabObserver;
    SimBrowserInfoProvider* provider = nullptr; // owned by the controller

private:
    platform::sim::VirtualDispatcher& dispatcher_;
    std::unique_ptr<SwitcherController> controller_;
};
