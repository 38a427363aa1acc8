#pragma once

#include "windows/WindowItem.h"

// Raises a window and makes its application frontmost, on its own serial queue so
// the main thread never waits on another application.
namespace WindowActivator {

// The raise is repeated after this delay, for applications that reorder their
// windows once they become active.
constexpr double secondRaiseDelay = 0.06;

void activate(const WindowItem& item);

} // namespace WindowActivator
