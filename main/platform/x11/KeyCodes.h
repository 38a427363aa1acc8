#pragma once

#include <cstdint>
#include <optional>

namespace platform::x11 {

// Key positions: the canonical (mac virtual) key codes that bindings and key tables
// store, and the X key codes of the same physical keys (evdev code + 8).
namespace KeyCodes {

std::optional<uint8_t> xKeycode(int64_t virtualKey);
std::optional<int64_t> virtualKey(uint8_t xKeycode);

} // namespace KeyCodes

} // namespace platform::x11
