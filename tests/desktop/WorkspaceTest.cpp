#include "desktop/support/DesktopTest.h"

#include "platform/x11/WindowRequests.h"
#include "platform/x11/X11Workspace.h"

#include <QDateTime>

using namespace platform;
using platform::x11::DesktopFiles;
using platform::x11::X11Workspace;

class WorkspaceTest : public DesktopTest {
protected:
    X11Workspace workspace{DesktopFiles({QStringLiteral("/usr/share/applications")})};
    QList<WorkspaceEvent> events;

    void observe()
    {
        workspace.addObserver([this](const WorkspaceEvent& e) { events.append(e); });
    }
    bool waitForEvent(WorkspaceEvent::Kind kind, pid_t pid)
    {
        return desktop().waitUntil([&] {
            return std::any_of(events.begin(), events.end(),
                               [&](const WorkspaceEvent& e) { return e.kind == kind && e.application.pid == pid; });
        });
    }
};

TEST_F(WorkspaceTest, ApplicationsAreTheProcessesBehindTheWindows)
{
    auto clock = desktop().launch({"xclock"});
    auto term = desktop().launch({"xterm"});
    ASSERT_TRUE(clock && term);
    ASSERT_TRUE(desktop().waitForClientNamed("xclock") && desktop().waitForClientNamed("xterm"));

    const QList<RunningApplication> apps = workspace.runningApplications();
    ASSERT_EQ(apps.size(), 2);
    const auto xterm = workspace.runningApplication(term->pid());
    ASSERT_TRUE(xterm);
    // found through the desktop file's StartupWMClass
    EXPECT_EQ(xterm->bundleIdentifier, QStringLiteral("debian-xterm"));
    EXPECT_EQ(xterm->localizedName, QStringLiteral("XTerm"));
    EXPECT_TRUE(xterm->regular);
    EXPECT_FALSE(xterm->hidden);
    ASSERT_TRUE(xterm->launchDate);
    EXPECT_NEAR(*xterm->launchDate, QDateTime::currentSecsSinceEpoch(), 60);
    const auto xclock = workspace.runningApplication(clock->pid());
    ASSERT_TRUE(xclock);
    // no desktop file: the window's class names it
    EXPECT_EQ(xclock->bundleIdentifier, QStringLiteral("xclock"));
    EXPECT_EQ(xclock->localizedName, QStringLiteral("XClock"));
}

TEST_F(WorkspaceTest, CommandsAndTheirNotifications)
{
    observe();
    // Terminals take the focus (a clock does not).
    auto first = desktop().launch({"xterm"});
    ASSERT_TRUE(first);
    EXPECT_TRUE(waitForEvent(WorkspaceEvent::Kind::launched, first->pid()));
    auto second = desktop().launch({"xterm"});
    ASSERT_TRUE(second);
    ASSERT_TRUE(waitForEvent(WorkspaceEvent::Kind::launched, second->pid()));
    ASSERT_TRUE(desktop().waitUntil([&] { return workspace.frontmostPid() == second->pid(); }));

    events.clear();
    EXPECT_TRUE(workspace.activate(first->pid()));
    EXPECT_TRUE(waitForEvent(WorkspaceEvent::Kind::activated, first->pid()));
    EXPECT_EQ(workspace.frontmostPid(), first->pid());

    events.clear();
    EXPECT_TRUE(workspace.hide(first->pid()));
    EXPECT_TRUE(waitForEvent(WorkspaceEvent::Kind::hidden, first->pid()));
    EXPECT_TRUE(workspace.runningApplication(first->pid())->hidden);
    EXPECT_TRUE(workspace.unhide(first->pid()));
    EXPECT_TRUE(waitForEvent(WorkspaceEvent::Kind::unhidden, first->pid()));

    events.clear();
    EXPECT_TRUE(workspace.terminate(first->pid()));
    EXPECT_TRUE(waitForEvent(WorkspaceEvent::Kind::terminated, first->pid()));
    EXPECT_TRUE(first->waitForExit(VirtualDesktop::kWait));
    EXPECT_FALSE(workspace.terminate(first->pid()));
}

TEST_F(WorkspaceTest, DesktopSwitchIsASpaceChange)
{
    observe();
    auto window = managedWindow({.title = "any"});
    ASSERT_TRUE(window);
    platform::x11::WindowRequests(connection()).switchDesktop(1);
    EXPECT_TRUE(desktop().waitUntil([&] {
        return std::any_of(events.begin(), events.end(),
                           [](const WorkspaceEvent& e) { return e.kind == WorkspaceEvent::Kind::activeSpaceChanged; });
    }));
}
