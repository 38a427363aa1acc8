#pragma once

#include "windows/WindowItem.h"

// Closes or minimizes a window through its accessibility element, on a serial queue
// of its own. The window store learns the outcome from the window's own notifications.
namespace WindowCommands {

void close(const WindowItem& item);
void minimize(const WindowItem& item);

} // namespace WindowCommands
