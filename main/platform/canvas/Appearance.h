#pragma once

namespace platform {

// What decides how colours and surfaces look: the user's display settings.
struct Appearance {
    bool dark = false;
    bool increaseContrast = false;
    bool reduceTransparency = false;

    friend bool operator==(const Appearance&, const Appearance&) = default;
};

} // namespace platform
