#pragma once

#include "platform/application/Relauncher.h"

namespace platform::sim {

// Counts the relaunches asked for; a test decides whether the new instance starts.
class SimRelauncher final : public Relauncher {
public:
    bool relaunch() override
    {
        ++relaunches_;
        return starts_;
    }
    void setStarts(bool starts) { starts_ = starts; }
    int relaunches() const { return relaunches_; }

private:
    bool starts_ = true;
    int relaunches_ = 0;
};

} // namespace platform::sim
