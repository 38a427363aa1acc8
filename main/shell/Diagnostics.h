#pragma once

#include <QString>

// What the program tells about itself when asked for diagnostics.
namespace Diagnostics {

// "Pavrelle 0.1.0 (?) x86_64, Debian GNU/Linux 12 (bookworm)": version, build,
// processor architecture and operating system.
QString versionLine();

} // namespace Diagnostics
