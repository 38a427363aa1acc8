/*
 * Stores display state chosen by a test and notifies after storing it, so observers read the new
 * value.
 */
#include "platform/sim/SimDisplaySettings.h"

namespace platform::sim {

void SimDisplaySettings::setOptions(const DisplayOptions& options)
{
    options_ = options;
    notifyObservers();
}

void SimDisplaySettings::setCompositor(bool running)
{
    if (compositor_ == running)
        return;
    compositor_ = running;
    notifyObservers();
}

} // namespace platform::sim
