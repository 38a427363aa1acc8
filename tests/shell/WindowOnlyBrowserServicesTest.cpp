/*
 * Runs the window-only navigation actions on a simulated desktop. Requests to open or close a tab
 * must report failure through their callback before the call returns, while activating a tab's row
 * must bring its application to the front.
 */
#include "ShellTest.h"

#include "browser/WindowOnlyNavigationActions.h"

namespace {
using WindowOnlyBrowserServicesTest = ShellTest;
}

TEST_F(WindowOnlyBrowserServicesTest, TabRequestsFailBeforeTheyReturnAndACommittedTabRaisesItsWindow)
{
    launch(100, "com.google.Chrome");
    launch(200, "com.example.Editor");
    WindowItem row;
    row.id = 10;
    row.pid = 100;
    row.bundleID = QStringLiteral("com.google.Chrome");
    row.element = desktop().openWindow(100, 10, {.title = "Chrome"}, false);
    row.browserTarget = BrowserNavigationTarget{.token = "t1", .title = "Page"};
    desktop().openWindow(200, 20, {.title = "notes"}, false);
    // The editor starts in front, so finding process 100 there at the end shows that activate
    // changed it.
    desktop().setFrontmost(200, false);
    WindowOnlyNavigationActions actions;

    // Starts empty, so a callback that has not run differs from one that answered false. No time
    // is allowed to pass before the checks.
    std::optional<bool> newTabFound;
    actions.newTab(row, [&](std::optional<WindowItem> item) { newTabFound = item.has_value(); });
    std::optional<bool> closed;
    actions.closeTab(row, [&](bool result) { closed = result; });
    EXPECT_EQ(newTabFound, false) << "answered before returning";
    EXPECT_EQ(closed, false) << "answered before returning";

    actions.activate(row);
    settle();
    EXPECT_EQ(desktop().frontmostPid(), 100);
}
