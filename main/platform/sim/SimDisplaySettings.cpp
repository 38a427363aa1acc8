#include "platform/sim/SimDisplaySettings.h"

namespace platform::sim {

void SimDisplaySettings::setOptions(const DisplayOptions& options)
{
    options_ = options;
    notifyObservers();
}

} // namespace platform::sim
