#pragma once

#include "platform/application/SystemSettings.h"

namespace platform::sim {

// Counts the settings pages opened; a test decides whether the desktop has one.
class SimSystemSettings final : public SystemSettings {
public:
    bool openAccessibility() override
    {
        ++opened_;
        return available_;
    }
    void setAvailable(bool available) { available_ = available; }
    int opened() const { return opened_; }

private:
    bool available_ = true;
    int opened_ = 0;
};

} // namespace platform::sim
