/*
 * Checks the small values that other code uses to tell windows and applications apart, without any
 * simulated desktop. One part covers the identifier text of a window item and which item is
 * activated for it. The other covers the fallbacks used when an application reports no name.
 */
#include "windows/AppInfo.h"
#include "windows/WindowItem.h"

#include <gtest/gtest.h>

namespace {

WindowItem window(pid_t pid, uint32_t id)
{
    WindowItem item;
    item.pid = pid;
    item.id = id;
    item.appName = "App";
    return item;
}

BrowserNavigationTarget target(const QString& token, std::optional<QString> group = std::nullopt)
{
    BrowserNavigationTarget t;
    t.token = token;
    t.groupToken = std::move(group);
    return t;
}

} // namespace

TEST(WindowItem, SwitchIDFollowsItsRulesInOrder)
{
    WindowItem plain = window(412, 77);
    EXPECT_EQ(plain.switchID(), "412:77:window");

    WindowItem tab = plain;
    tab.browserTarget = target("t5");
    EXPECT_EQ(tab.switchID(), "412:77:t5");

    WindowItem app = window(412, 0);
    app.representsApp = true;
    EXPECT_EQ(app.switchID(), "app:412");

    // Copied from the app entry, so representsApp is still set: the history rule has to be asked
    // first.
    WindowItem history = app;
    history.isHistory = true;
    EXPECT_EQ(history.switchID(), "history");

    // The pid is signed and the window number unsigned; 4294967295 must not turn into -1.
    EXPECT_EQ(window(-3, 4294967295u).switchID(), "-3:4294967295:window");

    WindowItem bundle = window(412, 77);
    bundle.browserTarget = target("t1", QString("g1"));
    // It takes at least two members to form a bundle. With one, the identifier uses the tab's
    // token t1; with two, it switches to the group token g1.
    bundle.peekMembers = {window(412, 77)};
    EXPECT_EQ(bundle.switchID(), "412:77:t1") << "one member is not a bundle";
    bundle.peekMembers.push_back(window(412, 78));
    EXPECT_EQ(bundle.switchID(), "412:77:peek:g1");
}

TEST(WindowItem, ActivationItemIsTheFirstPeekMemberOrTheEntry)
{
    // Without members the entry stands for itself; with members the first one is activated
    // instead.
    WindowItem entry = window(1, 10);
    EXPECT_EQ(entry.activationItem().switchID(), "1:10:window");
    entry.peekMembers = {window(1, 11)};
    EXPECT_EQ(entry.activationItem().switchID(), "1:11:window");
}

TEST(AppInfo, NameFallsBackToBundleIdentifierThenApp)
{
    platform::RunningApplication running;
    // The fields are filled in one at a time from here, so each check sees the next better name
    // replace the fallback. A missing launch date stays missing and does not become zero.
    running.pid = 9;
    EXPECT_EQ(AppInfo::from(running).name, "App");
    EXPECT_FALSE(AppInfo::from(running).launchTime);
    running.bundleIdentifier = "org.chromium.Chromium";
    EXPECT_EQ(AppInfo::from(running).name, "org.chromium.Chromium");
    running.localizedName = "Chromium";
    running.launchDate = 1700000000.5;
    const AppInfo info = AppInfo::from(running);
    EXPECT_EQ(info.name, "Chromium");
    EXPECT_EQ(info.launchTime, 1700000000.5);
}
