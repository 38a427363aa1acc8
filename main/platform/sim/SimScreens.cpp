/*
 * Starts with one screen and the pointer at its centre; the first screen listed is the main one.
 */
#include "platform/sim/SimScreens.h"

namespace platform::sim {

SimScreens::SimScreens()
    : screens_{{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875)}}, mouse_(720, 450)
{
}

std::optional<Screen> SimScreens::mainScreen() const
{
    if (screens_.isEmpty())
        return std::nullopt;
    return screens_.first();
}

} // namespace platform::sim
