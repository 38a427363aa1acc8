#pragma once

#include "platform/screens/DisplaySettings.h"

namespace platform::sim {

// Display options that tests switch; observers hear each change at once.
class SimDisplaySettings final : public DisplaySettings {
public:
    DisplayOptions options() const override { return options_; }
    bool hasNativeGlass() const override { return nativeGlass_; }
    bool hasCompositor() const override { return compositor_; }

    void setOptions(const DisplayOptions& options);
    void setNativeGlass(bool available) { nativeGlass_ = available; }
    // Observers hear when it starts or ends.
    void setCompositor(bool running);

private:
    DisplayOptions options_;
    bool nativeGlass_ = false;
    bool compositor_ = true;
};

} // namespace platform::sim
