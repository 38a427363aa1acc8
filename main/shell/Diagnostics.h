#pragma once

#include <QString>

class AppDelegate;

// What the program tells about itself when asked for diagnostics: versions, permission
// and service state, settings, counts and the newest log events, in English. None of its
// own lines names a window title, a tab title or an address.
namespace Diagnostics {

// How many of the newest log events the report lists.
constexpr int reportedEvents = 80;

// "Pavrelle 0.1.0 (?) x86_64, Debian GNU/Linux 12 (bookworm)": version, build, the
// machine's processor architecture and operating system.
QString versionLine();
QString report(AppDelegate& delegate);

} // namespace Diagnostics
