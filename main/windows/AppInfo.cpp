/*
 * Copies a running application's fields into a plain record; an absent localized name falls back
 * to the bundle identifier, then to "App".
 */
#include "windows/AppInfo.h"

namespace {
const QString unnamedApplication = QStringLiteral("App");
}

AppInfo AppInfo::from(const platform::RunningApplication& application)
{
    AppInfo info;
    info.pid = application.pid;
    info.name = application.localizedName.value_or(application.bundleIdentifier.value_or(unnamedApplication));
    info.bundleID = application.bundleIdentifier;
    info.hidden = application.hidden;
    info.launchTime = application.launchDate;
    return info;
}
