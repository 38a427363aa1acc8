/*
 * Passes the beep on to Qt and keeps no state.
 */
#include "platform/x11/X11Sound.h"

#include <QApplication>

namespace platform::x11 {

void X11Sound::beep() { QApplication::beep(); }

} // namespace platform::x11
