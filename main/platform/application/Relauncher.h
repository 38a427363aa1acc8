#pragma once

#include "platform/Shared.h"

namespace platform {

// Starts a new instance of the program that takes over from this one.
class Relauncher : public Shared<Relauncher> {
public:
    virtual ~Relauncher() = default;
    // Starts the new instance; false when it could not be started, and then this one
    // goes on running. The new instance asks this one to quit once it is ready, and takes
    // the keys only after this one has ended.
    virtual bool relaunch() = 0;
};

} // namespace platform
