#pragma once

#include <QString>

namespace platform::x11::atspi {

// Chromium on Linux appends the key of a menu item or button to its name ("Close Ctrl+W",
// "New tab in group Alt+Shift+C"); readers compare the name without it.
namespace AcceleratorSuffix {
// The name without a trailing key combination; unchanged when it ends in none.
QString strip(const QString& name);
} // namespace AcceleratorSuffix

} // namespace platform::x11::atspi
