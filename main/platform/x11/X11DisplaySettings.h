#pragma once

#include "platform/screens/QtDisplaySettings.h"

#include <atomic>
#include <memory>

namespace platform::x11 {

class EventPump;

// The toolkit's display options, and whether a compositing manager runs on the X
// screen: observers hear when one starts or ends.
class X11DisplaySettings final : public QtDisplaySettings {
public:
    X11DisplaySettings();
    ~X11DisplaySettings() override;

    bool hasCompositor() const override { return compositor_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> compositor_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<EventPump> pump_;
};

} // namespace platform::x11
