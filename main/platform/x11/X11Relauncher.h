#pragma once

#include "platform/application/Relauncher.h"

namespace platform::x11 {

class ProgramInstance;

// Starts this program's own file again with its arguments, directly, without a shell. The
// new process replaces this one through the program instance.
class X11Relauncher final : public Relauncher {
public:
    explicit X11Relauncher(ProgramInstance& instance) : instance_(instance) {}
    bool relaunch() override;

private:
    ProgramInstance& instance_;
};

} // namespace platform::x11
