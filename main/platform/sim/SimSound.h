#pragma once

#include "platform/sound/Sound.h"

namespace platform::sim {

// Counts the alert sounds instead of playing them; installs itself while it lives.
class SimSound final : public Sound {
public:
    SimSound();
    ~SimSound() override;

    void beep() override { ++beeps; }

    int beeps = 0;
};

} // namespace platform::sim
