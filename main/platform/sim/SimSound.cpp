/*
 * Construction installs this object; destruction installs null, not an earlier sound.
 */
#include "platform/sim/SimSound.h"

namespace platform::sim {

SimSound::SimSound() { install(this); }

SimSound::~SimSound() { install(nullptr); }

} // namespace platform::sim
