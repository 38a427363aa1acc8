#pragma once

#include <QString>

#include <optional>

namespace platform::x11 {

// The desktop's accessibility bus and its switch (org.a11y.Status.IsEnabled), which stands
// for the accessibility permission: turning it on is granting it.
namespace AccessibilityBus {

// Where the bus launcher answers, and the interface that holds the switch.
inline const QString service = QStringLiteral("org.a11y.Bus");
inline const QString path = QStringLiteral("/org/a11y/bus");
inline const QString status = QStringLiteral("org.a11y.Status");
inline const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

// A bus that has not answered by then is taken as absent; D-Bus would wait 25 s.
inline constexpr int timeoutMs = 250;

// Absent when there is no session bus or no accessibility bus on it.
std::optional<bool> isEnabled();
// Where applications publish their accessibility trees (org.a11y.Bus.GetAddress); absent
// when there is no session bus or no accessibility bus on it.
std::optional<QString> address();
// Turns the switch on; false when the bus refused or did not answer within `waitMs`.
bool enable(int waitMs = timeoutMs);
// Where GNOME's settings exist, sets the one that turns the switch on at every login.
void keepOnAtLogin();

} // namespace AccessibilityBus

} // namespace platform::x11
