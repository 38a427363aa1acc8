#pragma once

#include "platform/x11/Connection.h"

namespace platform::x11 {

// The keyboard extension, which every connection must ask for before its first use.
namespace XkbSetup {

// False when the server lacks the extension or refuses the version.
bool useExtension(Connection& connection);
// Key presses held down repeat as presses without releases in between, so a repeat
// can be told from a new press. False when the server cannot do it.
bool detectAutoRepeat(Connection& connection);
// Asks for modifier state changes, which arrive whoever holds the keyboard.
void watchState(Connection& connection);
// Asks for changes of the keyboard's layout, modifier map or device.
void watchKeymap(Connection& connection);
// Asks for changes of the key-repeat delay and interval.
void watchRepeat(Connection& connection);

} // namespace XkbSetup

} // namespace platform::x11
