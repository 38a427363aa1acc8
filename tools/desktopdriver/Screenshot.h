#pragma once

#include "platform/x11/Connection.h"

#include <QImage>
#include <QRect>

namespace Screenshot {

// What the screen shows in `area` (root coordinates). A null image when the server
// refuses or keeps its pixels in a layout other than 32 bits for 24-bit colour.
QImage grab(platform::x11::Connection& x, const QRect& area);

} // namespace Screenshot
