/*
 * Installs one simulated desktop as three platform services, so a test meets the same windows
 * through each of them. The desktop works on the environment's dispatcher, and null is installed
 * before it is destroyed.
 */
#include "support/SimDesktopTest.h"

SimDesktopTest::SimDesktopTest() : desktop_(&dispatcher())
{
    platform::Accessibility::install(&desktop_);
    platform::WindowServer::install(&desktop_);
    platform::Workspace::install(&desktop_);
}

SimDesktopTest::~SimDesktopTest()
{
    platform::Accessibility::install(nullptr);
    platform::WindowServer::install(nullptr);
    platform::Workspace::install(nullptr);
}

platform::Element SimDesktopTest::launch(pid_t pid, const QString& bundleID, double launchTime)
{
    platform::RunningApplication application;
    application.pid = pid;
    // The name is the last part of the identifier: "com.example.Editor" gives "Editor", and
    // "xterm", which has no dot, stays whole.
    application.localizedName = bundleID.section(QLatin1Char('.'), -1);
    application.bundleIdentifier = bundleID;
    application.launchDate = launchTime;
    return desktop_.launch(application, false);
}
