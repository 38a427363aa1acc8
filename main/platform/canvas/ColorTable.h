#pragma once

#include "platform/canvas/Appearance.h"
#include "platform/canvas/Color.h"

namespace platform {

// The one table that turns colour roles into concrete colours per appearance.
namespace ColorTable {
QColor resolve(const Color& color, const Appearance& appearance);
} // namespace ColorTable

} // namespace platform
