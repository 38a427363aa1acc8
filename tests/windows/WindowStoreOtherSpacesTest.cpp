/*
 * Checks how the window store finds windows that its ordinary scan does not list, and how
 * validate() corrects a list that has gone stale. The search tests open windows silently, then let
 * the delayed first search run or trigger one with rescanAll(), and read the published list. The
 * desktop's remoteTokenCount() tells whether a search really ran, even when nothing was published.
 * Several validation tests change windows without a notice, so the store learns of the change
 * through validate().
 */
#include "WindowStoreFixture.h"

namespace {

constexpr pid_t editor = 201;
constexpr pid_t viewer = 202;

class WindowStoreOtherSpacesTest : public WindowStoreFixture {
protected:
    // Opens a window on Space 2 without telling anyone.
    void openElsewhere(pid_t pid, uint32_t number)
    {
        platform::sim::SimWindowOptions options;
        options.space = 2;
        desktop().openWindow(pid, number, options, false);
    }
    // A window that the window server lists but whose element no token reaches.
    void listUnreachable(pid_t pid, uint32_t number)
    {
        desktop().addWindowServerEntry({{platform::WindowKey::number, qint64(number)},
                                        {platform::WindowKey::ownerPID, qint64(pid)},
                                        {platform::WindowKey::layer, qint64(0)},
                                        {platform::WindowKey::isOnscreen, false},
                                        {platform::WindowKey::bounds,
                                         QVariantMap{{"Width", 500.0}, {"Height", 400.0}}}});
    }
    WindowItem itemFor(uint32_t number, pid_t pid)
    {
        WindowItem item;
        item.id = number;
        item.pid = pid;
        item.element = desktop().window(number);
        return item;
    }
};

} // namespace

TEST_F(WindowStoreOtherSpacesTest, WindowsOnOtherSpacesAreFoundAfterTheStart)
{
    AppInfo a = app(editor, "com.example.Editor");
    open(editor, 1, {}, false);
    openElsewhere(editor, 2);
    start({a});
    EXPECT_EQ(ids(), (QList<uint32_t>{1}));

    advance(WindowStore::firstDiscoveryDelay);
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{1, 2}));
    EXPECT_TRUE(item(2)->isOffSpace);
    EXPECT_TRUE(logged("found 1 windows on other Spaces for pid 201"));

    // The switch is silent, so it takes the rescan to see window 2 on the current Space and clear
    // its mark.
    desktop().switchSpace(2, false);
    store.rescanAll();
    settle();
    EXPECT_FALSE(item(2)->isOffSpace) << "seen on the current Space again";
}

TEST_F(WindowStoreOtherSpacesTest, TheSettingHidesOffSpaceWindowsAndRetriesGivenUpNumbers)
{
    AppInfo a = app(editor, "com.example.Editor");
    openElsewhere(editor, 2);
    // Window 3 is listed but cannot be reached, so the first search gives it up while window 2 is
    // found. The two show separately what the setting does to known and to missed numbers.
    listUnreachable(editor, 3);
    start({a});
    advance(WindowStore::firstDiscoveryDelay);
    settle();
    ASSERT_EQ(ids(), (QList<uint32_t>{2}));

    store.setDiscoversOtherSpaces(false);
    settle();
    EXPECT_TRUE(ids().isEmpty());
    const int tokens = desktop().remoteTokenCount();
    store.rescanAll();
    settle();
    EXPECT_EQ(desktop().remoteTokenCount(), tokens) << "no search while the setting is off";

    store.setDiscoversOtherSpaces(true);
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{2}));
    EXPECT_GT(desktop().remoteTokenCount(), tokens) << "window 3, given up before, is looked for again";
}

TEST_F(WindowStoreOtherSpacesTest, AProcessIsSearchedAtMostOnceInTwoSecondsAndNotForGivenUpNumbers)
{
    AppInfo a = app(editor, "com.example.Editor");
    listUnreachable(editor, 3);
    start({a});
    advance(WindowStore::firstDiscoveryDelay);
    const int first = desktop().remoteTokenCount();
    EXPECT_GT(first, 0);

    store.rescanAll();
    settle();
    // Five seconds exceed the two-second interval, so the second rescan is held back by the
    // given-up number and not by the time limit.
    advance(5);
    store.rescanAll();
    settle();
    EXPECT_EQ(desktop().remoteTokenCount(), first) << "a number that a full search missed is not looked for again";
}

TEST_F(WindowStoreOtherSpacesTest, TwoTriggersWithinTwoSecondsStartOneSearch)
{
    AppInfo a = app(editor, "com.example.Editor");
    start({a});
    advance(WindowStore::firstDiscoveryDelay);
    // The delayed search ran while there was no window to look for and, as the assertion below
    // shows, did not use up the interval: window 2 is found without a wait.
    openElsewhere(editor, 2);
    store.rescanAll();
    settle();
    ASSERT_EQ(ids(), (QList<uint32_t>{2}));

    openElsewhere(editor, 4);
    store.rescanAll();
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{2})) << "the second trigger came within 2 s";
    advance(WindowStore::discoveryInterval);
    store.rescanAll();
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{2, 4}));
}

TEST_F(WindowStoreOtherSpacesTest, HiddenApplicationsAreNotSearched)
{
    AppInfo a = app(editor, "com.example.Editor");
    a.hidden = true;
    openElsewhere(editor, 2);
    start({a});
    advance(WindowStore::firstDiscoveryDelay);
    EXPECT_EQ(desktop().remoteTokenCount(), 0);
}

TEST_F(WindowStoreOtherSpacesTest, AResultForAnApplicationThatQuitChangesNothing)
{
    AppInfo a = app(editor, "com.example.Editor");
    openElsewhere(editor, 2);
    start({a});
    store.appTerminated(editor);
    settle();
    // Counted after the termination has settled, so the publication that the termination may cause
    // is not mistaken for one caused by the search.
    const auto count = published.size();
    // The search runs before the termination reaches the store; its merge arrives after.
    dispatcher().advance(WindowStore::firstDiscoveryDelay);
    EXPECT_EQ(published.size(), count);
    EXPECT_TRUE(ids().isEmpty());
}

TEST_F(WindowStoreOtherSpacesTest, ASearchThatAddsNothingPublishesAndLogsNothing)
{
    AppInfo a = app(editor, "com.example.Editor");
    listUnreachable(editor, 3);
    start({a});
    const auto count = published.size();
    advance(WindowStore::firstDiscoveryDelay);
    // Proves that a search took place; otherwise the unchanged publication count could just mean
    // that nothing ran.
    EXPECT_GT(desktop().remoteTokenCount(), 0);
    EXPECT_EQ(published.size(), count);
    EXPECT_FALSE(logged("windows on other Spaces"));
}

TEST_F(WindowStoreOtherSpacesTest, ASearchCutShortByItsDeadlineGivesNothingUp)
{
    AppInfo a = app(editor, "com.example.Editor");
    for (uint32_t number = 100; number < 160; ++number)
        openElsewhere(editor, number);
    start({a});
    // If each window costs at least one read, 60 windows need 60 x 0.01 = 0.6 s, more than the
    // budget, so the search stops part way. The cost goes back to 0 afterwards so that the later
    // search can finish.
    desktop().setReadCost(0.01);
    advance(WindowStore::firstDiscoveryDelay);
    desktop().setReadCost(0);
    settle();
    const int found = ids().size();
    EXPECT_GT(found, 0);
    EXPECT_LT(found, 60) << "the 0.4 s budget ran out";

    advance(WindowStore::discoveryInterval);
    store.rescanAll();
    settle();
    EXPECT_EQ(ids().size(), 60) << "the windows the first search did not reach are found later";
}

TEST_F(WindowStoreOtherSpacesTest, LaunchedApplicationsAreSearchedTwoSecondsLater)
{
    start({});
    // The first search is over before the application launches, so window 8 has to be found by the
    // search that the launch itself schedules.
    advance(WindowStore::firstDiscoveryDelay);
    AppInfo b = app(viewer, "com.example.Viewer");
    openElsewhere(viewer, 8);
    store.appLaunched(b);
    settle();
    EXPECT_TRUE(ids().isEmpty());
    advance(WindowStore::launchDiscoveryDelay);
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{8}));
}

TEST_F(WindowStoreOtherSpacesTest, ValidationRemovesClosedAndMinimizedWindows)
{
    AppInfo a = app(editor, "com.example.Editor");
    open(editor, 1, {}, false);
    open(editor, 2, {}, false);
    open(editor, 3, {}, false);
    start({a});
    const QList<WindowItem> list = published.last();

    desktop().closeWindow(1, false);
    desktop().setMinimized(2, true, false);
    // An application entry and a history entry go in along with the windows: neither stands for a
    // window to check, and neither may disturb the result.
    WindowItem appEntry;
    appEntry.pid = editor;
    appEntry.representsApp = true;
    appEntry.element = desktop().applicationElement(editor);
    WindowItem history;
    history.isHistory = true;
    history.element = desktop().systemWide();
    store.validate(list + QList<WindowItem>{appEntry, history}, {editor});
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{3}));
}

TEST_F(WindowStoreOtherSpacesTest, ValidationAddsWindowsTheApplicationsList)
{
    AppInfo a = app(editor, "com.example.Editor");
    start({a});
    open(editor, 4, {}, false);
    // No item is passed, so window 4 has to come from reading the given processes. The viewer was
    // never launched here, and its pid must not upset the pass.
    store.validate({}, {editor, viewer});
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{4}));
}

TEST_F(WindowStoreOtherSpacesTest, AnUnreadableWindowListRemovesNothing)
{
    AppInfo a = app(editor, "com.example.Editor");
    open(editor, 1, {}, false);
    open(editor, 2, {}, false);
    start({a});
    const QList<WindowItem> list = published.last();
    const auto before = ids();
    desktop().closeWindow(1, false);
    // While the list cannot be read, a missing window proves nothing, so even window 1, which is
    // really closed, has to stay.
    desktop().setWindowListReadable(false);
    store.validate(list, {});
    settle();
    EXPECT_EQ(ids(), before);
}

TEST_F(WindowStoreOtherSpacesTest, ValidationBringsBackAWindowReadAsNotMinimized)
{
    AppInfo a = app(editor, "com.example.Editor");
    open(editor, 1, {}, false);
    open(editor, 2, {}, false);
    start({a});
    const auto before = ids();
    desktop().setMinimized(2, true);
    settle();
    ASSERT_EQ(ids(), (QList<uint32_t>{1}));

    desktop().setMinimized(2, false, false); // the deminiaturize notice was missed
    // The last publication no longer holds window 2, so the items are built by hand from the
    // simulated elements.
    store.validate({itemFor(1, editor), itemFor(2, editor)}, {});
    settle();
    EXPECT_EQ(ids(), before);
}

TEST_F(WindowStoreOtherSpacesTest, ValidationKeepsWindowsOfABusyApplication)
{
    AppInfo a = app(editor, "com.example.Editor");
    open(editor, 1, {}, false);
    start({a});
    // A hung application gives no answer about its window, and no answer must not count as closed.
    desktop().setHung(editor, true);
    store.validate(published.last(), {editor});
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{1}));
}
