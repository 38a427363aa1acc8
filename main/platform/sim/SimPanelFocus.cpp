#include "platform/sim/SimPanelFocus.h"

namespace platform::sim {

bool SimPanelFocus::take(QWindow* panel)
{
    if (refused_ || !panel)
        return false;
    panel_ = panel;
    return true;
}

void SimPanelFocus::giveBack(QWindow* panel)
{
    if (panel_ == panel)
        panel_ = nullptr;
}

} // namespace platform::sim
