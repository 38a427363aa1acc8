#pragma once

#include "platform/x11/KeyCodes.h"

#include <cstdint>

// The keys that the desktop tools and tests type, by their canonical (mac virtual) code,
// and the X key code that types each.
namespace VirtualKeys {

constexpr int64_t kA = 0, kB = 11, kE = 14, kF = 3, kT = 17, kW = 13, kReturn = 36, kTab = 48, kSpace = 49, kEscape = 53, kCommand = 55, kShift = 56, kOption = 58,
                  kControl = 59, kLeft = 123, kRight = 124, kUp = 126;

// Every key above has an X key code.
inline uint8_t x(int64_t virtualKey) { return *platform::x11::KeyCodes::xKeycode(virtualKey); }

} // namespace VirtualKeys
