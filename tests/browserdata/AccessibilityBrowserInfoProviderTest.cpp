#include "browserdata/AccessibilityBrowserInfoProvider.h"

#include "support/SimDesktopTest.h"
#include "support/SimTabStrip.h"
#include "windows/AX.h"

namespace {

using platform::Element;

const QString chromium = QStringLiteral("org.chromium.Chromium");
constexpr pid_t browserPid = 40;
const QString accessibilityOffLine =
    QStringLiteral("org.chromium.Chromium pid 40 has its accessibility off, so its windows switch without their tabs; "
                   "start it with --force-renderer-accessibility");

class AccessibilityBrowserInfoProviderTest : public SimDesktopTest {
protected:
    AccessibilityBrowserInfoProviderTest()
    {
        launch(browserPid, chromium);
        desktop().setAttribute(desktop().applicationElement(browserPid), AccessibilityBrowserInfoProvider::toolkitNameAttribute,
                               AccessibilityBrowserInfoProvider::chromiumToolkit);
        provider = std::make_unique<AccessibilityBrowserInfoProvider>();
        provider->onNavigation = [this](uint32_t window, std::optional<BrowserNavigationSnapshot> snapshot) {
            navigations.append({window, snapshot});
        };
        provider->onTabs = [this](uint32_t window, QList<BrowserTab> tabs) { tabLists.append({window, tabs}); };
    }
    ~AccessibilityBrowserInfoProviderTest() override
    {
        provider.reset();
        settle();
    }

    WindowItem row(const SimTabStrip& strip, const QString& bundleID = chromium)
    {
        WindowItem item;
        item.id = strip.windowNumber();
        item.pid = browserPid;
        item.bundleID = bundleID;
        item.element = strip.window();
        item.title = AX::string(strip.window(), QStringLiteral("AXTitle")).value_or(QString());
        return item;
    }
    QStringList titles(int navigation) const
    {
        QStringList list;
        for (const BrowserNavigationTarget& target : navigations[navigation].second->targets)
            list.append(target.title);
        return list;
    }

    std::unique_ptr<AccessibilityBrowserInfoProvider> provider;
    QList<std::pair<uint32_t, std::optional<BrowserNavigationSnapshot>>> navigations;
    QList<std::pair<uint32_t, QList<BrowserTab>>> tabLists;
};

} // namespace

TEST_F(AccessibilityBrowserInfoProviderTest, AScanAfterTheDelayDeliversTheSnapshotThenTheTabs)
{
    SimTabStrip strip(desktop(), browserPid, 7);
    strip.addTab({"Mail", true});
    strip.addTab({"News"});
    strip.select(strip.tabs()[1]);
    // The page the window shows lies in a group below the window.
    const Element page = desktop().addElement(browserPid, "page", {{"AXRole", QStringLiteral("AXGroup")},
                                                                   {"AXURL", QUrl("https://news.example/today")}});
    QList<Element> children = std::get<QList<Element>>(*desktop().copy(strip.window(), "AXChildren").value);
    desktop().setAttribute(strip.window(), "AXChildren", children << page);

    provider->refresh(row(strip));
    advance(AccessibilityBrowserInfoProvider::defaultRefreshDelay - 0.01);
    EXPECT_TRUE(navigations.isEmpty()) << "nothing before the delay";
    advance(0.02);
    ASSERT_EQ(navigations.size(), 1);
    EXPECT_EQ(navigations[0].first, 7u);
    ASSERT_TRUE(navigations[0].second);
    EXPECT_EQ(navigations[0].second->pid, browserPid);
    EXPECT_EQ(navigations[0].second->windowTitle, "News - Chromium");
    EXPECT_EQ(titles(0), (QStringList{"Mail", "News"}));
    EXPECT_EQ(navigations[0].second->targets[1].url, "https://news.example/today") << "the active tab shows the page";
    EXPECT_EQ(navigations[0].second->targets[0].url, std::nullopt);
    ASSERT_EQ(tabLists.size(), 1);
    EXPECT_EQ(tabLists[0].second, (QList<BrowserTab>{{"Mail", true, false}, {"News", false, true}}));
}

TEST_F(AccessibilityBrowserInfoProviderTest, ANewerRequestVoidsTheOlderOnesScanAndDeliveries)
{
    SimTabStrip strip(desktop(), browserPid, 7);
    strip.addTab({"Mail"});

    provider->refresh(row(strip));
    advance(0.1);
    provider->refresh(row(strip));
    desktop().resetReadCount();
    advance(0.2);
    EXPECT_TRUE(navigations.isEmpty());
    EXPECT_EQ(desktop().readCount(), 0) << "the first request never scans";
    advance(0.1);
    EXPECT_EQ(navigations.size(), 1) << "one scan, for the second request";
    EXPECT_EQ(tabLists.size(), 1);

    // A request made while a scan runs: the running scan's results are dropped.
    navigations.clear();
    tabLists.clear();
    bool requested = false;
    const WindowItem window = row(strip);
    desktop().setReadHook([&](const Element&, const QString&) {
        if (!requested) {
            requested = true;
            provider->refresh(window, 0.5);
        }
    });
    provider->refresh(window, 0);
    settle();
    desktop().setReadHook({});
    EXPECT_TRUE(navigations.isEmpty());
    EXPECT_TRUE(tabLists.isEmpty());
    advance(0.5);
    EXPECT_EQ(navigations.size(), 1);

    // Forgotten at once, or after an invalidation: nothing arrives.
    navigations.clear();
    provider->refresh(row(strip), 0);
    provider->forget(7);
    advance(1);
    provider->refresh(row(strip), 0);
    provider->invalidateCache();
    advance(1);
    EXPECT_TRUE(navigations.isEmpty());
}

TEST_F(AccessibilityBrowserInfoProviderTest, TokensStayAcrossTheProvidersRescans)
{
    SimTabStrip strip(desktop(), browserPid, 7);
    strip.addTab({"Mail"});
    strip.addGroup("G", {{"Member"}});
    provider->refresh(row(strip), 0);
    settle();
    strip.select(strip.tabs()[1]);
    provider->refresh(row(strip), 0);
    settle();
    ASSERT_EQ(navigations.size(), 2);
    ASSERT_TRUE(navigations[0].second && navigations[1].second);
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(navigations[1].second->targets[index].token, navigations[0].second->targets[index].token);
    EXPECT_TRUE(navigations[1].second->targets[2].active);
}

TEST_F(AccessibilityBrowserInfoProviderTest, OnlySupportedBrowsersRealWindowsAreScanned)
{
    SimTabStrip strip(desktop(), browserPid, 7);
    strip.addTab({"Mail"});
    WindowItem fake = row(strip);
    fake.isFake = true;
    WindowItem none = row(strip);
    none.bundleID.reset();
    for (const WindowItem& item : {fake, none, row(strip, "com.example.Editor"), row(strip, "com.tinyspeck.slackmacgap")})
        provider->refresh(item, 0);
    advance(1);
    EXPECT_TRUE(navigations.isEmpty());
    provider->refresh(row(strip, "com.vivaldi.Vivaldi"), 0);
    advance(1);
    EXPECT_EQ(navigations.size(), 1) << "Vivaldi's windows are scanned";
}

TEST_F(AccessibilityBrowserInfoProviderTest, ABrowserWithItsAccessibilityOffIsToldApartFromOneWithoutTabs)
{
    // Started without its accessibility, the browser shows its windows and nothing in them.
    const Element bare = desktop().openWindow(browserPid, 8, {.title = "Mail - Chromium"});
    WindowItem item;
    item.id = 8;
    item.pid = browserPid;
    item.bundleID = chromium;
    item.element = bare;
    for (int index = 0; index < 3; ++index) {
        provider->refresh(item, 0);
        advance(1);
    }
    ASSERT_EQ(navigations.size(), 3);
    EXPECT_FALSE(navigations[0].second) << "the window switches as a window";
    EXPECT_TRUE(tabLists.isEmpty());
    EXPECT_EQ(log().messages("browser").filter("accessibility off"), QStringList{accessibilityOffLine}) << "once per process";

    // A window with content but no strip, a busy browser, or another toolkit: no such line.
    log().clear();
    const auto windowOf = [&](pid_t pid, uint32_t number, bool chromiumToolkit, bool content) {
        launch(pid, chromium);
        if (chromiumToolkit)
            desktop().setAttribute(desktop().applicationElement(pid), AccessibilityBrowserInfoProvider::toolkitNameAttribute,
                                   AccessibilityBrowserInfoProvider::chromiumToolkit);
        WindowItem window = item;
        window.id = number;
        window.pid = pid;
        window.element = desktop().openWindow(pid, number, {.title = "x"});
        if (content)
            desktop().setAttribute(window.element, "AXChildren",
                                   QList<Element>{desktop().addElement(pid, "content", {{"AXRole", QStringLiteral("AXGroup")}})});
        return window;
    };
    const WindowItem withContent = windowOf(44, 12, true, true);
    const WindowItem otherToolkit = windowOf(45, 13, false, false);
    const WindowItem busy = windowOf(46, 14, true, false);
    desktop().setHung(46, true);
    for (const WindowItem& window : {withContent, otherToolkit, busy}) {
        provider->refresh(window, 0);
        advance(1);
    }
    EXPECT_EQ(navigations.size(), 6);
    EXPECT_TRUE(log().messages("browser").filter("accessibility off").isEmpty());
}
