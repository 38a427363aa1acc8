#pragma once

#include "platform/screens/QtDisplaySettings.h"
#include "platform/x11/GnomeAppearance.h"
#include "platform/x11/PortalAppearance.h"

#include <atomic>
#include <memory>

namespace platform::x11 {

class EventPump;

// The display options the desktop publishes, through its portal while that runs and else
// through GNOME's settings, over the toolkit's; and whether a compositing manager runs on
// the X screen. Observers hear when any of them changes. A preference that the desktop does
// not publish reads as off (dark: as the toolkit's palette says).
class X11DisplaySettings final : public QtDisplaySettings {
public:
    X11DisplaySettings();
    ~X11DisplaySettings() override;

    DisplayOptions options() const override;
    bool hasCompositor() const override { return compositor_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> compositor_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<EventPump> pump_;
    // Both reach the session bus; made only where one is known, since asking for a bus that is
    // not there would launch one tied to the display.
    std::unique_ptr<PortalAppearance> portal_;
    std::unique_ptr<GnomeAppearance> gnome_;
};

} // namespace platform::x11
