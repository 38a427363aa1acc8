#pragma once

#include <optional>

namespace platform::x11 {

// The display preferences a Linux desktop publishes; each is absent where it publishes none.
struct DesktopAppearance {
    std::optional<bool> dark;
    std::optional<bool> increaseContrast;
    // Fewer animations: the nearest the desktops come to asking for less transparency.
    std::optional<bool> reduceMotion;

    // Each preference of this one, else that of `fallback`.
    DesktopAppearance orElse(const DesktopAppearance& fallback) const
    {
        return {dark ? dark : fallback.dark, increaseContrast ? increaseContrast : fallback.increaseContrast,
                reduceMotion ? reduceMotion : fallback.reduceMotion};
    }
    friend bool operator==(const DesktopAppearance&, const DesktopAppearance&) = default;
};

} // namespace platform::x11
