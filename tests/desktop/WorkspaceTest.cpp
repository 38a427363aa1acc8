/*
 * Runs real programs on the test desktop and checks how X11Workspace turns their windows into
 * applications, carries out commands on them and announces changes. Tests about notifications call
 * observe() before acting; the observer appends to the shared events list, which waitForEvent
 * searches. That list keeps growing, so it is cleared before a step whose event might already be
 * in it. Commands are followed by waits on events or on the desktop's state, because the window
 * manager and the programs act on their own schedule.
 */
#include "desktop/support/DesktopTest.h"

#include "platform/x11/ClientReader.h"
#include "platform/x11/WindowRequests.h"
#include "platform/x11/X11Workspace.h"

#include <QDateTime>

using namespace platform;
using platform::x11::ClientInfo;
using platform::x11::ClientReader;
using platform::x11::DesktopFiles;
using platform::x11::X11Workspace;

class WorkspaceTest : public DesktopTest {
protected:
    // The xterm test relies on this folder: the identifier it expects is the name of a desktop
    // file, not the window's class.
    X11Workspace workspace{DesktopFiles({QStringLiteral("/usr/share/applications")})};
    QList<WorkspaceEvent> events;

    // Call this before the action under test; the list holds just what is announced from then on.
    void observe()
    {
        workspace.addObserver([this](const WorkspaceEvent& e) { events.append(e); });
    }
    // One viewable window of the process is enough for true; a process without windows gives
    // false.
    bool anyViewable(pid_t pid)
    {
        const QList<ClientInfo> windows = ClientReader(connection()).windowsOf(pid, ClientReader::Order::mapped);
        return std::any_of(windows.begin(), windows.end(), [](const ClientInfo& w) { return w.viewable; });
    }
    // Searches from the start of the list, so an event that arrived before the call also satisfies
    // it. Both kind and pid must match, which keeps two running xterms apart.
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
    // Exactly two: this test process shows no window here and so is not counted.
    ASSERT_EQ(apps.size(), 2);
    const auto xterm = workspace.runningApplication(term->pid());
    ASSERT_TRUE(xterm);
    // found through the desktop file's StartupWMClass
    EXPECT_EQ(xterm->bundleIdentifier, QStringLiteral("debian-xterm"));
    EXPECT_EQ(xterm->localizedName, QStringLiteral("XTerm"));
    EXPECT_TRUE(xterm->regular);
    EXPECT_FALSE(xterm->hidden);
    ASSERT_TRUE(xterm->launchDate);
    // The launch date is in seconds since the epoch; the 60 seconds leave room for a slow start.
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
    // The second terminal has to be in front first, so that activating the first one below is a
    // real change with a notification of its own.
    ASSERT_TRUE(desktop().waitUntil([&] { return workspace.frontmostPid() == second->pid(); }));

    // The first terminal may have been announced as activated when it started, and that old event
    // would satisfy the wait below.
    events.clear();
    EXPECT_TRUE(workspace.activate(first->pid()));
    EXPECT_TRUE(waitForEvent(WorkspaceEvent::Kind::activated, first->pid()));
    EXPECT_EQ(workspace.frontmostPid(), first->pid());

    events.clear();
    EXPECT_TRUE(workspace.hide(first->pid()));
    EXPECT_TRUE(waitForEvent(WorkspaceEvent::Kind::hidden, first->pid()));
    EXPECT_TRUE(workspace.runningApplication(first->pid())->hidden);
    // The window manager marks the window hidden before it unmaps it; unhiding maps it
    // again, which only takes once it is unmapped.
    ASSERT_TRUE(desktop().waitUntil([&] { return !anyViewable(first->pid()); }));
    EXPECT_TRUE(workspace.unhide(first->pid()));
    EXPECT_TRUE(waitForEvent(WorkspaceEvent::Kind::unhidden, first->pid()));

    events.clear();
    EXPECT_TRUE(workspace.terminate(first->pid()));
    EXPECT_TRUE(waitForEvent(WorkspaceEvent::Kind::terminated, first->pid()));
    // The notification alone does not prove that the process has ended. Waiting for its exit makes
    // sure the second terminate below meets an application that is gone, and so returns false.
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

TEST_F(WorkspaceTest, WhileAPanelOfOursHasTheKeysTheApplicationInFrontStaysFrontmost)
{
    observe();
    auto term = desktop().launch({"xterm"});
    ASSERT_TRUE(term);
    // The window is kept as well as the pid, because the focus is handed back to it by id later.
    const auto terminal = desktop().waitForClientNamed("xterm");
    ASSERT_TRUE(terminal);
    ASSERT_TRUE(waitForEvent(WorkspaceEvent::Kind::activated, term->pid()));
    EXPECT_EQ(workspace.frontmostPid(), term->pid());

    // A panel of this process, shown by the server on its own, takes the key focus; the
    // window manager then names no active window.
    x11::Connection& c = connection();
    const xcb_window_t panel = xcb_generate_id(c.xcb());
    // Override-redirect keeps the window manager out of it: the panel is mapped at once and does
    // not become a managed client.
    const uint32_t overrideRedirect = 1;
    xcb_create_window(c.xcb(), XCB_COPY_FROM_PARENT, panel, c.root(), 0, 0, 100, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    // The property marks the panel as belonging to this process, as the windows of an ordinary
    // application are marked.
    const uint32_t ownPid = uint32_t(getpid());
    xcb_change_property(c.xcb(), XCB_PROP_MODE_REPLACE, panel, c.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &ownPid);
    xcb_map_window(c.xcb(), panel);
    // The panel must be mapped before this request, since X refuses the focus to a window that is
    // not viewable.
    xcb_set_input_focus(c.xcb(), XCB_INPUT_FOCUS_PARENT, panel, XCB_CURRENT_TIME);
    c.sync();
    // Without this wait the next check could run while the terminal is still the active window,
    // and would pass without testing the panel's case.
    ASSERT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == XCB_WINDOW_NONE; }));
    EXPECT_EQ(workspace.frontmostPid(), term->pid());

    // Removes the activation from the terminal's start, which would otherwise fail the loop at the
    // end.
    events.clear();
    xcb_set_input_focus(c.xcb(), XCB_INPUT_FOCUS_PARENT, terminal->window, XCB_CURRENT_TIME);
    c.sync();
    ASSERT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == terminal->window; }));
    // Notifications come in order: once the next launch is announced, a spurious
    // activation would have been too.
    auto clock = desktop().launch({"xclock"});
    ASSERT_TRUE(clock);
    ASSERT_TRUE(waitForEvent(WorkspaceEvent::Kind::launched, clock->pid()));
    // Had the panel's turn counted as a change of application, the terminal would have been
    // announced again when it got the focus back. Activations of other processes, such as the
    // clock, are allowed.
    for (const WorkspaceEvent& event : events)
        EXPECT_FALSE(event.kind == WorkspaceEvent::Kind::activated && event.application.pid == term->pid())
            << "the terminal never stopped being in front";
}
