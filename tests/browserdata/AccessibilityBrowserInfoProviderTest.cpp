/*
 * Drives the provider that reads a browser's tabs through accessibility, against a simulated
 * desktop, tab strip and clock and a fixture profile on disk. refresh schedules a scan of one
 * window; after the delay the results arrive through the callbacks onNavigation, onTabs, onHistory
 * and, where a test sets them, onTargetIcon and onUpdate. The fixture collects deliveries in
 * lists, so tests advance the clock and then compare what has arrived and how often. A newer
 * request, forget or invalidateCache voids what is still pending. The tests that use the profile
 * clear the shared database snapshots at both ends, so that no copy passes from one test to
 * another.
 */
#include "browserdata/AccessibilityBrowserInfoProvider.h"

#include "browserdata/BrowserDatabaseSnapshots.h"
#include "browserdata/FixtureProfile.h"
#include "browserdata/SiteIconCache.h"

#include <QBuffer>

#include "support/SimDesktopTest.h"
#include "support/SimTabStrip.h"
#include "windows/AX.h"

namespace {

using platform::Element;

const QString chromium = QStringLiteral("org.chromium.Chromium");
constexpr pid_t browserPid = 40;
// Compared word for word with the log, and it contains the value of browserPid, so the two have to
// change together.
const QString accessibilityOffLine =
    QStringLiteral("org.chromium.Chromium pid 40 has its accessibility off, so its windows switch without their tabs; "
                   "start it with --force-renderer-accessibility");

// Sets up one running Chromium and a provider whose deliveries are recorded.
class AccessibilityBrowserInfoProviderTest : public SimDesktopTest {
protected:
    AccessibilityBrowserInfoProviderTest()
    {
        launch(browserPid, chromium);
        // The toolkit name marks the process as Chromium. Without it an empty window would not be
        // reported as accessibility being off.
        desktop().setAttribute(desktop().applicationElement(browserPid), AccessibilityBrowserInfoProvider::toolkitNameAttribute,
                               AccessibilityBrowserInfoProvider::chromiumToolkit);
        provider = std::make_unique<AccessibilityBrowserInfoProvider>();
        provider->onNavigation = [this](uint32_t window, std::optional<BrowserNavigationSnapshot> snapshot) {
            navigations.append({window, snapshot});
        };
        provider->onTabs = [this](uint32_t window, QList<BrowserTab> tabs) { tabLists.append({window, tabs}); };
        provider->onHistory = [this](pid_t pid, QList<BrowserInfoProvider::HistoryEntry> entries) {
            histories.append({pid, entries});
        };
    }
    // The provider goes first, and what is still queued then runs while the lists its callbacks
    // append to and the simulated desktop exist.
    ~AccessibilityBrowserInfoProviderTest() override
    {
        provider.reset();
        settle();
    }

    // The pid is always browserPid, whichever bundle ID is given. A test with a strip of another
    // process has to set the pid itself.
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
    // Reads the snapshot without checking it, so the caller must first make sure that this
    // delivery exists and has one.
    QStringList titles(int navigation) const
    {
        QStringList list;
        for (const BrowserNavigationTarget& target : navigations[navigation].second->targets)
            list.append(target.title);
        return list;
    }

    // A blue icon in the site-icon cache, as if fetched from the site before.
    static void storeBlueIcon(const QString& site)
    {
        QImage blue(16, 16, QImage::Format_ARGB32);
        blue.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        blue.save(&buffer, "png");
        // The endpoint is used unchecked, so site must be an address that has one. The cache takes
        // encoded image bytes, hence the PNG made above.
        SiteIconCache::store(png, *SiteIconCache::endpoint(site));
    }

    // Held by pointer so that the destructor can end it before the rest of the fixture.
    std::unique_ptr<AccessibilityBrowserInfoProvider> provider;
    // One entry for each delivery, in order of arrival. An entry without a snapshot means that the
    // window was scanned and no tabs were found.
    QList<std::pair<uint32_t, std::optional<BrowserNavigationSnapshot>>> navigations;
    QList<std::pair<uint32_t, QList<BrowserTab>>> tabLists;
    QList<std::pair<pid_t, QList<BrowserInfoProvider::HistoryEntry>>> histories;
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
    // Setting the attribute replaces the whole list, so the existing children are read first and
    // the page is added to them. Otherwise the tab strip would be lost.
    QList<Element> children = std::get<QList<Element>>(*desktop().copy(strip.window(), "AXChildren").value);
    desktop().setAttribute(strip.window(), "AXChildren", children << page);

    provider->refresh(row(strip));
    // Stops just short of the delay; the next step then goes 0.01 past it.
    advance(AccessibilityBrowserInfoProvider::defaultRefreshDelay - 0.01);
    EXPECT_TRUE(navigations.isEmpty()) << "nothing before the delay";
    advance(0.02);
    ASSERT_EQ(navigations.size(), 1);
    EXPECT_EQ(navigations[0].first, 7u);
    ASSERT_TRUE(navigations[0].second);
    EXPECT_EQ(navigations[0].second->pid, browserPid);
    EXPECT_EQ(navigations[0].second->windowTitle, "News - Chromium");
    EXPECT_EQ(titles(0), (QStringList{"Mail", "News"}));
    // Only the active tab gets an address, because the window shows the address of one page only.
    EXPECT_EQ(navigations[0].second->targets[1].url, "https://news.example/today") << "the active tab shows the page";
    EXPECT_EQ(navigations[0].second->targets[0].url, std::nullopt);
    ASSERT_EQ(tabLists.size(), 1);
    // The flag given to "Mail" comes back in the middle field, and the last field marks the
    // selected tab.
    EXPECT_EQ(tabLists[0].second, (QList<BrowserTab>{{"Mail", true, false}, {"News", false, true}}));
}

TEST_F(AccessibilityBrowserInfoProviderTest, ANewerRequestVoidsTheOlderOnesScanAndDeliveries)
{
    SimTabStrip strip(desktop(), browserPid, 7);
    strip.addTab({"Mail"});

    provider->refresh(row(strip));
    advance(0.1);
    // The first request is made at 0 and this one at 0.1. At 0.3 the first would have been due and
    // the second is not; at 0.4 the second has arrived. The steps need a default delay above 0.2
    // and no longer than 0.3.
    provider->refresh(row(strip));
    // Reset only now, because row reads the window title through the desktop and would be counted
    // as well.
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
    // Built before the hook is set, since row itself reads the desktop and would set the hook off
    // too early.
    const WindowItem window = row(strip);
    desktop().setReadHook([&](const Element&, const QString&) {
        // Requests once only; otherwise each read of the scan would make a further request and
        // push the delivery back.
        if (!requested) {
            requested = true;
            provider->refresh(window, 0.5);
        }
    });
    provider->refresh(window, 0);
    settle();
    // The hook refers to locals of this test, and the desktop outlives them.
    desktop().setReadHook({});
    EXPECT_TRUE(navigations.isEmpty());
    EXPECT_TRUE(tabLists.isEmpty());
    // Only the request made from inside the scan is left, and its own delay of 0.5 ends here.
    advance(0.5);
    EXPECT_EQ(navigations.size(), 1);

    // Forgotten at once, or after an invalidation: nothing arrives.
    navigations.clear();
    // Even with no delay the scan is queued rather than run inside refresh, so the forget that
    // follows still comes in time.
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
    // Selecting another tab changes the content of the snapshot but not which tabs exist, so the
    // tokens have to stay the same.
    strip.select(strip.tabs()[1]);
    provider->refresh(row(strip), 0);
    settle();
    ASSERT_EQ(navigations.size(), 2);
    ASSERT_TRUE(navigations[0].second && navigations[1].second);
    // Three targets: "Mail", the group "G" and its "Member". The group has a target of its own, so
    // the second tab of the strip is found at index 2.
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(navigations[1].second->targets[index].token, navigations[0].second->targets[index].token);
    EXPECT_TRUE(navigations[1].second->targets[2].active);
}

TEST_F(AccessibilityBrowserInfoProviderTest, OnlyRealWindowsOfSupportedApplicationsAreScanned)
{
    SimTabStrip strip(desktop(), browserPid, 7);
    strip.addTab({"Mail"});
    WindowItem fake = row(strip);
    fake.isFake = true;
    // A row without a bundle ID cannot be matched to a supported application.
    WindowItem none = row(strip);
    none.bundleID.reset();
    for (const WindowItem& item : {fake, none, row(strip, "com.example.Editor")})
        provider->refresh(item, 0);
    advance(1);
    EXPECT_TRUE(navigations.isEmpty());
    // The same strip and process as before; only the bundle ID in the row differs, so that is what
    // decides.
    provider->refresh(row(strip, "com.vivaldi.Vivaldi"), 0);
    advance(0.5);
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
    // Three scans give three deliveries, while the log line may appear only once.
    for (int index = 0; index < 3; ++index) {
        provider->refresh(item, 0);
        advance(0.5);
    }
    ASSERT_EQ(navigations.size(), 3);
    EXPECT_FALSE(navigations[0].second) << "the window switches as a window";
    EXPECT_TRUE(tabLists.isEmpty());
    EXPECT_EQ(log().messages("browser").filter("accessibility off"), QStringList{accessibilityOffLine}) << "once per process";

    // A window with content but no strip, a busy browser, or another toolkit: no such line.
    log().clear();
    // Each variant gets a process of its own. The line is written once per process, so with pid 40
    // its absence would prove nothing.
    const auto windowOf = [&](pid_t pid, uint32_t number, bool chromiumToolkit, bool content) {
        launch(pid, chromium);
        if (chromiumToolkit)
            desktop().setAttribute(desktop().applicationElement(pid), AccessibilityBrowserInfoProvider::toolkitNameAttribute,
                                   AccessibilityBrowserInfoProvider::chromiumToolkit);
        WindowItem window = item;
        window.id = number;
        window.pid = pid;
        window.element = desktop().openWindow(pid, number, {.title = "x"});
        // A single group is enough to show that the browser does expose its content and merely has
        // no tab strip.
        if (content)
            desktop().setAttribute(window.element, "AXChildren",
                                   QList<Element>{desktop().addElement(pid, "content", {{"AXRole", QStringLiteral("AXGroup")}})});
        return window;
    };
    const WindowItem withContent = windowOf(44, 12, true, true);
    const WindowItem otherToolkit = windowOf(45, 13, false, false);
    const WindowItem busy = windowOf(46, 14, true, false);
    // A browser that does not answer must not be taken for one whose accessibility is off.
    desktop().setHung(46, true);
    for (const WindowItem& window : {withContent, otherToolkit, busy}) {
        provider->refresh(window, 0);
        advance(0.5);
        provider->forget(window.id);
    }
    // Shows that the three further windows really were scanned. Without this, the missing log line
    // could just mean that nothing ran.
    QSet<uint32_t> scanned;
    for (const auto& navigation : navigations)
        scanned.insert(navigation.first);
    EXPECT_EQ(scanned, QSet<uint32_t>({8, 12, 13, 14}));
    EXPECT_TRUE(log().messages("browser").filter("accessibility off").isEmpty());
}

TEST_F(AccessibilityBrowserInfoProviderTest, ABrowsersHistoryIsReadOnceInHalfAMinuteAndSentToEachOfItsProcesses)
{
    BrowserDatabase::Snapshots::removeAll();
    // The fixture is copied to the place where the provider looks for Chromium's default profile.
    const QString profile = FixtureProfile::copyInto(folders().configuration + "/chromium/Default");
    SimTabStrip strip(desktop(), browserPid, 7);
    strip.addTab({"Fixture page 1 — テスト 1", true});
    // A second process of the same browser. It shares the history that was read but gets a
    // delivery of its own, under its own pid.
    launch(41, chromium);
    SimTabStrip other(desktop(), 41, 8);
    other.addTab({"Another window"});

    provider->refresh(row(strip));
    advance(0.5);
    provider->forget(7);
    ASSERT_EQ(histories.size(), 1);
    EXPECT_EQ(histories[0].first, browserPid);
    ASSERT_EQ(histories[0].second.size(), 5);
    EXPECT_EQ(histories[0].second[0].title, "Fixture page 2 — テスト 2");
    EXPECT_EQ(histories[0].second[0].url, "http://127.0.0.1:8765/page2.html");

    // Read once: what the browser writes in the next half minute is not read.
    FixtureProfile::execute(profile + "/History", "DELETE FROM urls");
    WindowItem second = row(other);
    // row fills in browserPid, but this strip belongs to process 41.
    second.pid = 41;
    advance(10);
    provider->refresh(second);
    advance(0.5);
    ASSERT_EQ(histories.size(), 2);
    EXPECT_EQ(histories[1].first, 41);
    EXPECT_EQ(histories[1].second, histories[0].second);
    provider->forget(8);

    // The steps add up to historyMaxAge plus one second since the first request, and the history
    // was read within half a second of it. The kept copy is therefore too old and the now empty
    // table is read.
    advance(AccessibilityBrowserInfoProvider::historyMaxAge - 10);
    provider->refresh(second);
    advance(0.5);
    ASSERT_EQ(histories.size(), 3);
    EXPECT_TRUE(histories[2].second.isEmpty()) << "read again, and an empty history is sent too";
    BrowserDatabase::Snapshots::removeAll();
}

TEST_F(AccessibilityBrowserInfoProviderTest, EachTabGetsTheIconItsBrowserStoredForItsPageAndNeverAnotherPagesIcon)
{
    BrowserDatabase::Snapshots::removeAll();
    FixtureProfile::copyInto(folders().configuration + "/chromium/Default");
    QList<std::pair<QString, std::optional<QImage>>> tabIcons;
    provider->onTargetIcon = [&](uint32_t, pid_t pid, QString token, std::optional<QImage> icon) {
        EXPECT_EQ(pid, browserPid);
        tabIcons.append({token, icon});
    };
    QList<std::optional<QImage>> windowIcons;
    provider->onUpdate = [&](uint32_t, std::optional<QImage> icon) { windowIcons.append(icon); };
    // Samples the centre pixel, enough to tell the icons apart. Without an icon the colour is
    // invalid and equals none of the expected ones.
    const auto colour = [](const std::optional<QImage>& icon) {
        return icon ? QColor(icon->pixel(icon->width() / 2, icon->height() / 2)) : QColor();
    };
    const QColor blue(0x33, 0x66, 0xcc);

    SimTabStrip strip(desktop(), browserPid, 7);
    strip.addTab({"Fixture page 1 — テスト 1"});
    strip.addTab({"Never visited"});
    // Added last but selected, so that "the active tab first" differs from the order of the strip.
    const Element plain = strip.addTab({"Plain page (3)"});
    strip.select(plain);
    provider->refresh(row(strip));
    advance(0.5);
    ASSERT_FALSE(navigations.isEmpty());
    const QList<BrowserNavigationTarget> targets = navigations[0].second->targets;
    const QString page1 = targets[0].token, unknown = targets[1].token, plainPage = targets[2].token;
    ASSERT_GE(tabIcons.size(), 3);
    EXPECT_EQ(tabIcons[0].first, plainPage) << "the active tab first";
    EXPECT_EQ(colour(tabIcons[0].second).red(), 255) << "its own red icon";
    EXPECT_EQ(tabIcons[1].first, page1);
    EXPECT_EQ(colour(tabIcons[1].second), blue);
    EXPECT_EQ(tabIcons[2].first, unknown);
    // A page that is not found is still delivered, as a token without an icon.
    EXPECT_FALSE(tabIcons[2].second);
    ASSERT_FALSE(windowIcons.isEmpty());
    EXPECT_EQ(colour(windowIcons.back()).red(), 255) << "the window's icon is its active tab's";

    // A tab whose page is nowhere is tried again, four times in all.
    advance(13);
    EXPECT_EQ(std::count_if(tabIcons.cbegin(), tabIcons.cend(), [&](const auto& icon) { return icon.first == unknown; }), 4);
    EXPECT_EQ(std::count_if(tabIcons.cbegin(), tabIcons.cend(), [&](const auto& icon) { return icon.first == page1; }), 1)
        << "a found icon is not looked up again in the same request";

    // The tab went to another page: its old icon is taken back before the new one comes.
    tabIcons.clear();
    // Only the description changes and the element stays, so the tab keeps its token and both
    // deliveries below can be found by it.
    desktop().setAttribute(plain, "AXDescription", QStringLiteral("Fixture page 2 — テスト 2"));
    provider->refresh(row(strip));
    advance(0.5);
    QList<std::optional<QImage>> plainIcons;
    for (const auto& [token, icon] : tabIcons) {
        if (token == plainPage)
            plainIcons.append(icon);
    }
    // Exactly two: first an empty one that clears the red icon, then the blue one of the new page.
    // Without the first, the tab would show the icon of the page it has left until the new one is
    // found.
    ASSERT_EQ(plainIcons.size(), 2);
    EXPECT_FALSE(plainIcons[0]);
    EXPECT_EQ(colour(plainIcons[1]), blue);
    EXPECT_EQ(colour(windowIcons.back()), blue);
    provider->forget(7);
    BrowserDatabase::Snapshots::removeAll();
}

TEST_F(AccessibilityBrowserInfoProviderTest, TheBulkRefreshCountsTabsByWhereTheirIconCameFrom)
{
    BrowserDatabase::Snapshots::removeAll();
    FixtureProfile::copyInto(folders().configuration + "/chromium/Default");
    const QString cachedSite = QStringLiteral("https://cached.pavrelle-test.com/");
    storeBlueIcon(cachedSite);

    SimTabStrip strip(desktop(), browserPid, 7);
    strip.addTab({"Fixture page 1 — テスト 1"});              // history, then the icon database
    strip.addTab({"Plain page (3)"});                          // the same
    strip.addTab({"Never visited"});                           // no address
    strip.addTab({"News", false, "https://news.pavrelle-test.com/"}); // nowhere, and the network is not allowed
    strip.addTab({"Cached", false, cachedSite + "page"});       // the site-icon cache
    strip.addTab({"Plain", false, "http://plain.pavrelle-test.com/"}); // no https: never fetched
    WindowItem fake = row(strip);
    fake.isFake = true;
    std::optional<BrowserInfoProvider::IconRefreshCounts> counts;
    // The argument false keeps the network out, so only what is already on disk can supply an
    // icon.
    provider->refreshOpenTabIcons({row(strip), fake}, false, [&](BrowserInfoProvider::IconRefreshCounts result) {
        EXPECT_TRUE(platform::Dispatcher::shared().isMainThread());
        counts = result;
    });
    settle();
    ASSERT_TRUE(counts);
    // The counts add up to six, the tabs of the one real window, so a tab is counted once. The
    // fake row stands for the same window and adds nothing; scanned as well, it would double the
    // sum.
    EXPECT_EQ(*counts, (BrowserInfoProvider::IconRefreshCounts{3, 2, 1}));

    counts.reset();
    // The completion must come even when there is nothing to scan, or a caller waiting for it
    // would wait for ever.
    provider->refreshOpenTabIcons({}, true, [&](BrowserInfoProvider::IconRefreshCounts result) { counts = result; });
    settle();
    EXPECT_EQ(counts, BrowserInfoProvider::IconRefreshCounts{}) << "no browser window: nothing counted";
    BrowserDatabase::Snapshots::removeAll();
}

TEST_F(AccessibilityBrowserInfoProviderTest, HistoryPagesComeWithTheIconsStoredForThemAndAreNeverAskedOfTheirSites)
{
    BrowserDatabase::Snapshots::removeAll();
    // Automatic fetching is switched on so that the missing fetch at the end says something;
    // switched off, there could be none anyway.
    platform::Settings::shared().setBool(BrowserInfoProvider::autoFetchIconsKey, true);
    const QString profile = FixtureProfile::copyInto(folders().configuration + "/chromium/Default");
    const QString cachedSite = QStringLiteral("https://cached.pavrelle-test.com/");
    storeBlueIcon(cachedSite);
    // Two pages newer than the fixture's: one whose site's icon was fetched before, one of a
    // site nothing is known of.
    FixtureProfile::execute(profile + "/History",
                            "INSERT INTO urls (url, title, visit_count, typed_count, last_visit_time, hidden) VALUES "
                            "('https://cached.pavrelle-test.com/page', 'Cached', 1, 0, 99999999999999990, 0), "
                            "('https://nowhere.pavrelle-test.com/', 'Nowhere', 1, 0, 99999999999999999, 0)");

    SimTabStrip strip(desktop(), browserPid, 7);
    strip.addTab({"Fixture page 1 — テスト 1", true});
    provider->refresh(row(strip));
    advance(0.5);
    ASSERT_EQ(histories.size(), 1);
    const QList<BrowserInfoProvider::HistoryEntry>& pages = histories[0].second;
    // The fixture's five pages and the two inserted ones.
    ASSERT_EQ(pages.size(), 7);
    EXPECT_EQ(pages[0].title, "Nowhere");
    EXPECT_FALSE(pages[0].icon) << "no icon stored: a plain placeholder";
    EXPECT_EQ(pages[1].title, "Cached");
    ASSERT_TRUE(pages[1].icon) << "from the site-icon cache";
    // The pure blue of storeBlueIcon, not the 0x3366cc of the fixture's icons, so the picture can
    // only come from the site-icon cache.
    EXPECT_EQ(pages[1].icon->pixel(8, 8), qRgb(0, 0, 255));
    // The first two entries are the inserted pages. The other five must carry the icon that a
    // direct lookup in the browser's own database gives for their address.
    for (const BrowserInfoProvider::HistoryEntry& page : pages.mid(2)) {
        const std::optional<QImage> stored = BrowserInfoProvider::lookup(page.url, "chromium");
        ASSERT_TRUE(stored) << page.url.toStdString();
        EXPECT_EQ(page.icon, stored) << "the icon the browser stored for " << page.url.toStdString();
    }
    // Leaves time for a delayed fetch to show up in the log before its absence is checked.
    advance(30);
    EXPECT_TRUE(log().messages("favicon").filter("automatic icon fetch").isEmpty())
        << "a page known only from the history is never asked of its site";
    BrowserDatabase::Snapshots::removeAll();
}
