/*
 * Drives an AccessibilityBrowserInfoProvider against simulated Slack and Claude applications and
 * checks what it reports for their windows. Each test builds an accessibility tree, describes the
 * window with row(), and hands it to refreshAndSettle(). The provider answers through two
 * callbacks, which the fixture turns into the lists navigations and off, and the tests read those
 * lists after the refresh has settled. Counts kept by Log show whether a sidebar was read or found
 * unreadable.
 */
#include "browserdata/AccessibilityBrowserInfoProvider.h"

#include "support/SimDesktopTest.h"
#include "support/SimSidebar.h"
#include "windows/Log.h"

#include <QRegularExpression>

// The provider reads the places of Slack, Claude and Figma windows as it reads browser tabs.
namespace {

using platform::Element;

const QString slack = QStringLiteral("com.tinyspeck.slackmacgap");
const QString claude = QStringLiteral("com.anthropic.claudefordesktop");
constexpr pid_t slackPid = 80, claudePid = 81;

class SidebarProviderTest : public SimDesktopTest {
protected:
    SidebarProviderTest()
    {
        launch(slackPid, slack);
        launch(claudePid, claude);
        // The fixture marks just Claude with the toolkit attribute; Slack is launched without it
        // here, and its window still yields a snapshot below.
        desktop().setAttribute(desktop().applicationElement(claudePid), AccessibilityBrowserInfoProvider::toolkitNameAttribute,
                               AccessibilityBrowserInfoProvider::chromiumToolkit);
        // The tests compare exact log counts, so counts left by an earlier test would break them.
        Log::resetForTesting();
        provider.onNavigation = [this](uint32_t window, std::optional<BrowserNavigationSnapshot> snapshot) {
            navigations.append({window, snapshot});
        };
        provider.onAccessibilityOff = [this](pid_t pid, const QString& name) { off.append({pid, name}); };
    }
    // Settling in the destructor's body lets pending work finish while the provider and both lists
    // still exist; the callbacks write into lists that are destroyed before the provider, since
    // members go in reverse order.
    ~SidebarProviderTest() override { settle(); }

    WindowItem row(pid_t pid, const QString& bundleID, uint32_t number, const QString& title)
    {
        WindowItem item;
        item.id = number;
        item.pid = pid;
        item.bundleID = bundleID;
        item.element = desktop().window(number);
        item.title = title;
        // Every bundle other than Slack's gets the name Claude, and that name is what the
        // accessibility-off callback is later expected to pass on.
        item.appName = bundleID == slack ? "Slack" : "Claude";
        return item;
    }
    // Reads through the optional snapshot without a check, so a test first asserts that
    // navigations[navigation].second is set.
    QStringList titles(int navigation) const
    {
        QStringList list;
        for (const BrowserNavigationTarget& target : navigations[navigation].second->targets)
            list.append(target.title);
        return list;
    }
    void refreshAndSettle(const WindowItem& item)
    {
        provider.refresh(item, 0);
        settle();
        advance(0);
    }

    AccessibilityBrowserInfoProvider provider;
    QList<std::pair<uint32_t, std::optional<BrowserNavigationSnapshot>>> navigations;
    QList<std::pair<pid_t, QString>> off;
};

} // namespace

TEST_F(SidebarProviderTest, AClaudeWindowDeliversItsConversationsWithTokensKeptAcrossScans)
{
    SimSidebar tree(desktop(), claudePid);
    // Kept in a variable of its own so that its children can be reordered between the two scans.
    const Element list = tree.group({tree.titled("AXButton", "Trip plan"), tree.titled("AXButton", "Recipes")});
    tree.window(5, {tree.node("AXGroup", {{"AXSubrole", QStringLiteral("AXLandmarkComplementary")}},
                              {tree.group({tree.group({tree.node("AXHeading", {{"AXValue", 3.0}}, {tree.text("Recents")}), list})})})});
    refreshAndSettle(row(claudePid, claude, 5, "Claude"));
    ASSERT_EQ(navigations.size(), 1);
    ASSERT_TRUE(navigations[0].second);
    // The heading's text becomes a target too, ahead of the two buttons of the list beside it.
    EXPECT_EQ(titles(0), (QStringList{"Recents", "Trip plan", "Recipes"}));
    EXPECT_EQ(navigations[0].second->pid, claudePid);
    EXPECT_EQ(desktop().calls().filter(QRegularExpression("^set .* AXManualAccessibility$")).size(), 1)
        << "the application is asked to build its tree before each scan";

    // The same elements are put back in reverse order. Recipes moves from second place to first,
    // so a token derived from its position would change.
    QList<Element> moved = std::get<QList<Element>>(*desktop().copy(list, "AXChildren").value);
    std::reverse(moved.begin(), moved.end());
    desktop().setAttribute(list, "AXChildren", moved);
    refreshAndSettle(row(claudePid, claude, 5, "Claude"));
    ASSERT_EQ(navigations.size(), 2);
    const auto tokenOf = [&](int navigation, const QString& title) {
        for (const BrowserNavigationTarget& t : navigations[navigation].second->targets)
            if (t.title == title)
                return t.token;
        return QString();
    };
    EXPECT_EQ(tokenOf(1, "Recipes"), tokenOf(0, "Recipes"));
    // One count for each of the two scans, although the second found the same conversations.
    EXPECT_EQ(Log::counts().value(QStringLiteral("sidebar read ") + claude), 2);
}

TEST_F(SidebarProviderTest, AClaudeWindowWithoutItsTreeIsShownAsAccessibilityOff)
{
    SimSidebar tree(desktop(), claudePid);
    tree.window(5, {});
    refreshAndSettle(row(claudePid, claude, 5, "Claude"));
    ASSERT_EQ(navigations.size(), 1);
    // The window is still reported, but with no snapshot at all rather than with one that has no
    // targets; the application itself is reported once through off.
    EXPECT_FALSE(navigations[0].second);
    EXPECT_EQ(off, (QList<std::pair<pid_t, QString>>{{claudePid, "Claude"}}));
    EXPECT_EQ(Log::counts().value(QStringLiteral("sidebar unreadable ") + claude), 1);
}

TEST_F(SidebarProviderTest, ASlackWindowWithoutASidebarStillOffersItsFixedViews)
{
    SimSidebar tree(desktop(), slackPid);
    tree.window(6, {}, "general - Team - Slack");
    refreshAndSettle(row(slackPid, slack, 6, "general - Team - Slack"));
    ASSERT_EQ(navigations.size(), 1);
    ASSERT_TRUE(navigations[0].second);
    // These four targets come without any sidebar element to read, and the first is recognised by
    // the prefix of its token.
    EXPECT_EQ(navigations[0].second->targets.size(), 4);
    EXPECT_TRUE(navigations[0].second->targets[0].token.startsWith(QStringLiteral("slack-view:")));
    EXPECT_EQ(Log::counts().value(QStringLiteral("sidebar read ") + slack), 1);
}
