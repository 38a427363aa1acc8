#pragma once

#include <QString>

namespace platform {

// What the machine says about itself, for support reports.
namespace SystemVersion {

// The operating system's own description file.
inline const QString osReleasePath = QStringLiteral("/etc/os-release");
// Where it lives when a system has no copy under /etc.
inline const QString fallbackOsReleasePath = QStringLiteral("/usr/lib/os-release");

// The processor architecture the kernel reports ("x86_64", "aarch64").
QString architecture();
// The system's name and version from an os-release file ("Debian GNU/Linux 12 (bookworm)"):
// its PRETTY_NAME, else NAME and VERSION_ID; the kernel's name and release when neither file
// has them.
QString systemName(const QString& path = osReleasePath);

} // namespace SystemVersion

} // namespace platform
