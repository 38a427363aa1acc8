#pragma once

#include "platform/sound/Sound.h"

namespace platform::x11 {

// The X server's bell, rung through Qt. Main thread only.
class X11Sound final : public Sound {
public:
    void beep() override;
};

} // namespace platform::x11
