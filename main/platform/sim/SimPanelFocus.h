#pragma once

#include "platform/screens/PanelFocus.h"

namespace platform::sim {

// The key focus of a simulated desktop: one window of the application in front holds
// it until a panel borrows it. Tests can make the window system refuse the panel.
class SimPanelFocus final : public PanelFocus {
public:
    bool take(QWindow* panel, Lost lost) override;
    void giveBack(QWindow* panel) override;

    // The panel holding the focus; null while the application in front has it.
    QWindow* panel() const { return panel_; }
    void setRefused(bool refused) { refused_ = refused; }
    // Another window takes the focus, from the panel when it holds it.
    void moveAway();

private:
    QWindow* panel_ = nullptr;
    Lost lost_;
    bool refused_ = false;
};

} // namespace platform::sim
