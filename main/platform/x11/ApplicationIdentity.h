#pragma once

#include <QString>

namespace platform::x11 {

// The identifier an application goes by: its desktop-file id, except for the applications
// whose behaviour tables are keyed by their well-known bundle identifiers.
namespace ApplicationIdentity {

// `desktopId` without the ".desktop" suffix, as in "google-chrome" or "org.gnome.Terminal".
QString bundleIdentifier(const QString& desktopId);

} // namespace ApplicationIdentity

} // namespace platform::x11
