/*
 * Lends the focus to a panel; giving it back drops the callback unrun, while moving away runs it.
 */
#include "platform/sim/SimPanelFocus.h"

#include <utility>

namespace platform::sim {

bool SimPanelFocus::take(QWindow* panel, Lost lost)
{
    if (refused_ || !panel)
        return false;
    panel_ = panel;
    lost_ = std::move(lost);
    return true;
}

void SimPanelFocus::giveBack(QWindow* panel)
{
    if (panel_ != panel)
        return;
    panel_ = nullptr;
    lost_ = nullptr;
}

void SimPanelFocus::moveAway()
{
    if (!panel_)
        return;
    panel_ = nullptr;
    // Cleared before the call, so a callback may take the focus again.
    if (Lost lost = std::exchange(lost_, nullptr))
        lost();
}

} // namespace platform::sim
