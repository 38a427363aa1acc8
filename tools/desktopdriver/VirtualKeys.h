#pragma once

#include "platform/x11/KeyCodes.h"

#include <cstdint>

// The keys that the desktop tools and tests type, by their canonical (mac virtual) code,
// and the X key code that types each.
namespace VirtualKeys {

constexpr int64_t kA = 0, kB = 11, kL = 37, kP = 35, kE = 14, kF = 3, kT = 17, kW = 13, kReturn = 36, kTab = 48, kSpace = 49, kEscape = 53, kCommand = 55, kShift = 56, kOption = 58,
                  kControl = 59, kLeft = 123, kRight = 124, kDown = 125, kUp = 126;

// Every key above has an X key code.
inline uint8_t x(int64_t virtualKey) { return *platform::x11::KeyCodes::xKeycode(virtualKey); }

// The virtual code of a lower-case letter, 'a' to 'z'.
inline int64_t letter(char c)
{
    constexpr int64_t codes[26] = {0,  11, 8,  2,  14, 3,  5,  4,  34, 38, 40, 37, 46,
                                   45, 31, 35, 12, 15, 1,  17, 32, 9,  13, 7,  16, 6};
    return codes[c - 'a'];
}

} // namespace VirtualKeys
