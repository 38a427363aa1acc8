#pragma once

#include <optional>

namespace platform::x11 {

// The desktop's accessibility bus and its switch (org.a11y.Status.IsEnabled), which stands
// for the accessibility permission: turning it on is granting it.
namespace AccessibilityBus {

// Absent when there is no session bus or no accessibility bus on it.
std::optional<bool> isEnabled();
// Turns the switch on; false when the bus refused or did not answer.
bool enable();

} // namespace AccessibilityBus

} // namespace platform::x11
