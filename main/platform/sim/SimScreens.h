#pragma once

#include "platform/screens/Screens.h"

namespace platform::sim {

// Screens and a mouse pointer that tests place by hand.
class SimScreens final : public Screens {
public:
    // One 1440 × 900 screen with a 25-point menu bar.
    SimScreens();

    QList<Screen> screens() const override { return screens_; }
    std::optional<Screen> mainScreen() const override;
    QPointF mouseLocation() const override { return mouse_; }

    void setScreens(const QList<Screen>& screens) { screens_ = screens; }
    void setMouseLocation(const QPointF& location) { mouse_ = location; }

private:
    QList<Screen> screens_;
    QPointF mouse_;
};

} // namespace platform::sim
