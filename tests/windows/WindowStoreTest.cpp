/*
 * Checks the window store's ordering and upkeep: how start() merges a saved order with the screen
 * order and the focus, how notices, rescans and application events change the list afterwards, and
 * how refused observers are retried. Windows that exist before start() are opened without a
 * notice, so the store has to read them itself; later ones are mostly announced, and a silent
 * change stands for a missed notice. Time passes only through advance(), which makes the hold, the
 * restore window and the retry delays exact.
 */
#include "windows/RecencyStore.h"
#include "WindowStoreFixture.h"

using platform::AXError;

namespace {

constexpr pid_t editor = 101;
constexpr pid_t browser = 102;

class WindowStoreTest : public WindowStoreFixture {
protected:
    // The entry has to agree with what app() and open() produce: the same launchTime, and a hash
    // of the default title "Window N". A window opened under another title would not have this
    // hash.
    RecencyEntry saved(uint32_t id, pid_t pid, const QString& bundleID)
    {
        RecencyEntry entry;
        entry.windowID = id;
        entry.pid = pid;
        entry.bundleID = bundleID;
        entry.launchTime = launchTime;
        entry.titleHash = RecencyStore::titleHash(QStringLiteral("Window %1").arg(id));
        return entry;
    }
};

} // namespace

TEST_F(WindowStoreTest, StartOrdersBySavedRankThenScreenThenFocus)
{
    AppInfo a = app(editor, "com.example.Editor");
    AppInfo b = app(browser, "com.example.Browser");
    open(editor, 1, {}, false);
    open(editor, 2, {}, false);
    open(browser, 3, {}, false);
    open(browser, 4, {}, false);
    desktop().focus(2, false); // screen order front to back: 2, 4, 3, 1
    desktop().focus(3, false); // now 3, 2, 4, 1
    RecencyOrder order;
    order.entries = {saved(4, browser, "com.example.Browser"), saved(1, editor, "com.example.Editor")};

    // Saved entries followed by the rest in screen order would give 4, 1, 3, 2. Window 2, the
    // editor's focused one, then moves to the front: 2, 4, 1, 3. Window 3 was focused last, but it
    // belongs to the browser, which is not the front process passed here.
    start({a, b}, editor, order);

    // Saved ranks first (4, 1), then the screen order (3 before 2); the front application's focused window leads.
    EXPECT_EQ(ids(), (QList<uint32_t>{2, 4, 1, 3}));
    EXPECT_EQ(published.size(), 1);
    EXPECT_TRUE(logged("watching 2 apps, 4 windows; 2 matched the saved order"));
    EXPECT_EQ(dispatcher().createdQueues().value("Pavrelle.AX"), platform::Qos::userInitiated);
    EXPECT_EQ(dispatcher().createdQueues().value("Pavrelle.check"), platform::Qos::userInitiated);
}

TEST_F(WindowStoreTest, ItemsCarryTheRecordAndTheApplication)
{
    AppInfo a = app(editor, "com.example.Editor");
    open(editor, 7, "Notes", false);
    start({a});
    ASSERT_NE(item(7), nullptr);
    EXPECT_EQ(item(7)->pid, editor);
    EXPECT_EQ(item(7)->title, "Notes");
    EXPECT_EQ(item(7)->appName, "Editor");
    EXPECT_EQ(item(7)->bundleID, QString("com.example.Editor"));
    EXPECT_EQ(item(7)->element, desktop().window(7));
    EXPECT_FALSE(item(7)->isOffSpace);
}

TEST_F(WindowStoreTest, NotificationsKeepTheListCurrent)
{
    AppInfo a = app(editor, "com.example.Editor");
    desktop().setFrontmost(editor, false);
    start({a}, editor);

    // Opening alone does not bring a window to the front: 1 and 2 are listed in the order they
    // were opened, and it takes the focus notice below to put 2 first.
    open(editor, 1);
    open(editor, 2);
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{1, 2}));

    desktop().focus(2);
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{2, 1}));

    desktop().setTitle(1, "Renamed");
    settle();
    EXPECT_EQ(item(1)->title, "Renamed");

    desktop().setMinimized(2, true);
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{1}));
    desktop().setMinimized(2, false);
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{2, 1})) << "a minimized window comes back in its old place";

    desktop().closeWindow(2);
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{1}));
}

TEST_F(WindowStoreTest, ManyChangesInOnePassPublishOnce)
{
    AppInfo a = app(editor, "com.example.Editor");
    start({a});
    const auto before = published.size();
    for (uint32_t number = 1; number <= 5; ++number)
        open(editor, number);
    // A direct call to the store joins the five notices before anything settles, and all six share
    // one publication.
    store.appHidden(editor, false);
    settle();
    EXPECT_EQ(published.size(), before + 1);
    EXPECT_EQ(ids().size(), 5);
}

TEST_F(WindowStoreTest, AChosenWindowHoldsTheFrontForAMoment)
{
    AppInfo a = app(editor, "com.example.Editor");
    open(editor, 1, {}, false);
    open(editor, 2, {}, false);
    desktop().setFrontmost(editor, false);
    start({a}, editor);

    store.noteActivated(1);
    settle();
    EXPECT_EQ(ids().first(), 1u);
    advance(0.5);
    desktop().focus(2);
    settle();
    EXPECT_EQ(ids().first(), 1u) << "within 0.6 s another window of the application may not take the front";

    dispatcher().jumpWallClock(-3600); // the user sets the clock back; the hold still ends on time
    // 0.5 + 0.2 = 0.7 s have now passed since noteActivated(), beyond the 0.6 s hold, so the same
    // focus change that was ignored before takes effect.
    advance(0.2);
    desktop().focus(2);
    settle();
    EXPECT_EQ(ids().first(), 2u);
}

TEST_F(WindowStoreTest, FocusInABackgroundApplicationRecordsWithoutMoving)
{
    AppInfo a = app(editor, "com.example.Editor");
    AppInfo b = app(browser, "com.example.Browser");
    open(editor, 1, {}, false);
    desktop().setFrontmost(editor, false);
    start({a, b}, editor);

    // Opened silently, so the focus notice is the first the store hears of window 9. It is added,
    // but behind window 1, because the browser is not frontmost.
    open(browser, 9, {}, false);
    desktop().focus(9);
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{1, 9}));
}

TEST_F(WindowStoreTest, NewWindowsAreRankedAgainstTheSavedOrderOnlyAtFirst)
{
    AppInfo a = app(editor, "com.example.Editor");
    open(editor, 11, {}, false);
    open(editor, 15, {}, false);
    open(editor, 20, {}, false);
    // A window's rank is its position in this list: 10 has rank 0, 11 has 1, 13 has 3 and 15 has
    // 5. Window 20 is not in it and so starts behind the ranked ones.
    RecencyOrder order;
    for (uint32_t id : {10, 11, 12, 13, 14, 15, 16})
        order.entries.append(saved(id, editor, "com.example.Editor"));
    desktop().setFrontmost(editor, false);
    start({a}, editor, order);
    EXPECT_EQ(ids(), (QList<uint32_t>{11, 15, 20}));

    open(editor, 30, {}, false);
    desktop().focus(30); // a live bump during the restore window
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{30, 11, 15, 20}));

    open(editor, 13); // rank 3: after the live bump and rank 1, before rank 5
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{30, 11, 13, 15, 20}));

    open(editor, 10); // rank 0: right after the leading live bumps
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{30, 10, 11, 13, 15, 20}));

    // Inside the restore window, rank 2 would put window 12 between 11 and 13. After it, a new
    // window simply goes to the end.
    advance(WindowStore::restoreWindow);
    open(editor, 12); // ranked 2 in the saved order, but the restore window is over
    settle();
    EXPECT_EQ(ids().last(), 12u);
}

TEST_F(WindowStoreTest, HiddenApplicationsLeaveTheListAndComeBackInPlace)
{
    AppInfo a = app(editor, "com.example.Editor");
    AppInfo b = app(browser, "com.example.Browser");
    open(editor, 1, {}, false);
    open(browser, 2, {}, false);
    open(editor, 3, {}, false);
    start({a, b});
    // The browser's window lies between the editor's two, so appending the returning windows would
    // not restore this order.
    const auto before = ids();

    store.appHidden(editor, true);
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{2}));
    store.appHidden(editor, false);
    settle();
    EXPECT_EQ(ids(), before);
}

TEST_F(WindowStoreTest, RescanKeepsLiveWindowsMissingFromTheListAndDropsDeadOnes)
{
    AppInfo a = app(editor, "com.example.Editor");
    open(editor, 1, {}, false);
    open(editor, 2, {}, false);
    open(editor, 3, {}, false);
    start({a});

    desktop().moveToSpace(1, 2);             // alive, just not listed
    desktop().closeWindow(2, false);         // gone without a notice
    desktop().setHung(editor, true);         // the application stops answering...
    store.rescanAll();
    settle();
    EXPECT_EQ(ids().size(), 3) << "a read that times out proves nothing";

    // With reads answered again, the store can tell window 1, which is unlisted but alive, from
    // window 2, which is gone.
    desktop().setHung(editor, false);
    store.rescanAll();
    settle();
    EXPECT_TRUE(ids().contains(1));
    EXPECT_FALSE(ids().contains(2));
    EXPECT_TRUE(ids().contains(3));
}

TEST_F(WindowStoreTest, AnApplicationThatQuitsMidScanLeavesNothingBehind)
{
    AppInfo a = app(editor, "com.example.Editor");
    open(editor, 1, {}, false);
    open(editor, 2, {}, false);
    start({a});
    ASSERT_EQ(ids().size(), 2);

    // The application quits at the very moment its window list is read. It does so silently and
    // appTerminated() is not called, so the rescan has to notice by itself and drop both windows.
    desktop().setReadHook([&](const platform::Element&, const QString& attribute) {
        if (attribute == "AXWindows")
            desktop().quit(editor, false);
    });
    store.rescanAll();
    settle();
    EXPECT_TRUE(ids().isEmpty());
}

TEST_F(WindowStoreTest, TerminationForgetsTheApplication)
{
    AppInfo a = app(editor, "com.example.Editor");
    AppInfo b = app(browser, "com.example.Browser");
    open(editor, 1, {}, false);
    open(browser, 2, {}, false);
    start({a, b});

    store.appTerminated(editor);
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{2}));
    EXPECT_EQ(desktop().liveObserverCount(editor), 0);
}

TEST_F(WindowStoreTest, LaunchedApplicationsAreWatchedOnceAndOwnWindowsNever)
{
    desktop().setOwnPid(7);
    AppInfo self = app(7, "io.pavrelle.Pavrelle");
    open(7, 70, {}, false);
    start({self});
    EXPECT_TRUE(ids().isEmpty());

    AppInfo a = app(editor, "com.example.Editor");
    open(editor, 1, {}, false);
    store.appLaunched(a);
    // The repeated launch must not create a second observer, which the count of 1 below checks.
    // The own process is turned away here just as it was in start().
    store.appLaunched(a);
    store.appLaunched(self);
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{1}));
    EXPECT_EQ(desktop().liveObserverCount(editor), 1);
    EXPECT_EQ(desktop().liveObserverCount(7), 0);
}

TEST_F(WindowStoreTest, OperationsBeforeStartDoNothing)
{
    AppInfo a = app(editor, "com.example.Editor");
    open(editor, 1, {}, false);
    store.appLaunched(a);
    store.rescanAll();
    store.validate({}, {editor});
    settle();
    // Gives delayed work time to run, so the empty result shows that the early calls were dropped
    // and not merely put off.
    advance(5);
    EXPECT_TRUE(published.isEmpty());
}

TEST_F(WindowStoreTest, ARefusedObserverIsLoggedAndTheWindowsAreReadByRescans)
{
    AppInfo a = app(editor, "com.example.Editor");
    desktop().refuseObserver(editor, AXError::cannotComplete);
    open(editor, 1, {}, false);
    start({a});
    EXPECT_TRUE(logged("AX observer not created for com.example.Editor: cannotComplete(-25204)"));
    EXPECT_TRUE(ids().isEmpty());

    store.rescanAll();
    settle();
    EXPECT_EQ(ids(), (QList<uint32_t>{1}));
}

TEST_F(WindowStoreTest, RefusedRegistrationsAreRetriedWithGrowingDelays)
{
    AppInfo a = app(editor, "com.example.Editor");
    desktop().refuseNotifications(editor, 3);
    open(editor, 1, {}, false);
    desktop().setFrontmost(editor, false);
    desktop().focus(1, false);
    start({a}, editor); // the focus read records window 1 before any observer is accepted
    EXPECT_EQ(desktop().liveObserverCount(editor), 0);

    // The delays grow by 0.4 s, so the retries fall at 0.4, 1.2 and 2.4 s. This stops at 1.19 s,
    // just before the second. The three refusals go to the first attempt and two retries; the next
    // step ends at 2.41 s, just after the third retry.
    advance(0.4 + 0.8 - 0.01);
    EXPECT_EQ(desktop().liveObserverCount(editor), 0);
    advance(1.2 + 0.02); // the third retry is accepted
    EXPECT_EQ(desktop().liveObserverCount(editor), 1);

    open(editor, 2);
    settle();
    EXPECT_TRUE(ids().contains(2));
    desktop().closeWindow(1);
    settle();
    EXPECT_FALSE(ids().contains(1)) << "the window met before the observer still gets its notices";
}

TEST_F(WindowStoreTest, AnApplicationThatNeverAcceptsIsScannedOnce)
{
    AppInfo a = app(editor, "com.example.Editor");
    desktop().refuseNotifications(editor, 100);
    open(editor, 1, {}, false);
    start({a});
    EXPECT_TRUE(ids().isEmpty());
    // Five retries after 0.4, 0.8, 1.2, 1.6 and 2.0 s add up to 6.0 s; the extra 0.1 s lets the
    // last refusal lead to the log line and the single scan.
    advance(0.4 + 0.8 + 1.2 + 1.6 + 2.0 + 0.1);
    EXPECT_TRUE(logged("com.example.Editor never accepted AX notifications; windows are read only on rescans"));
    EXPECT_EQ(ids(), (QList<uint32_t>{1}));
    const int reads = desktop().readCount();
    advance(30);
    EXPECT_LE(desktop().readCount() - reads, 40) << "no more attempts";
}

TEST_F(WindowStoreTest, ARetryForAnApplicationThatQuitDoesNothing)
{
    AppInfo a = app(editor, "com.example.Editor");
    desktop().refuseNotifications(editor, 1);
    start({a});
    store.appTerminated(editor);
    settle();
    // The first retry would fall due after 0.4 s and would be accepted, since the one refusal is
    // used up. A count of 0 therefore shows that it was dropped with the application.
    advance(1);
    EXPECT_EQ(desktop().liveObserverCount(editor), 0);
}

TEST_F(WindowStoreTest, ACreatedWindowWithoutProcessTakesTheObservedOne)
{
    AppInfo a = app(editor, "com.example.Editor");
    start({a});
    platform::sim::SimWindowOptions options;
    // The element reports process 0, so the store has to take the pid from the observer that
    // delivered the notice.
    options.pidReadsZero = true;
    desktop().openWindow(editor, 5, options);
    settle();
    ASSERT_EQ(ids(), (QList<uint32_t>{5}));
    EXPECT_EQ(item(5)->pid, editor);
}

TEST_F(WindowStoreTest, FocusClearsAMinimizedMarkWhoseNoticeWasMissed)
{
    AppInfo a = app(editor, "com.example.Editor");
    open(editor, 1, {}, false);
    open(editor, 2, {}, false);
    desktop().setFrontmost(editor, false);
    start({a}, editor);
    desktop().setMinimized(2, true);
    settle();
    ASSERT_FALSE(ids().contains(2));

    desktop().setMinimized(2, false, false); // the deminiaturize notice never arrives
    // Focus is taken as proof that the window is visible, so the stale minimized mark goes and
    // window 2 leads.
    desktop().focus(2);
    settle();
    EXPECT_EQ(ids().first(), 2u);
}

TEST_F(WindowStoreTest, HandledNotificationsPublishEvenWithoutReferenceAndOthersDoNot)
{
    AppInfo a = app(editor, "com.example.Editor");
    open(editor, 1, {}, false);
    start({a});
    const auto count = published.size();

    // A handled kind of notice leads to a publication even when it names no window and the list
    // stays the same. AXMoved below does name window 1, yet publishes nothing.
    desktop().postUnregistered(desktop().window(1), "AXWindowMiniaturized", std::nullopt);
    settle();
    ASSERT_EQ(published.size(), count + 1);
    EXPECT_EQ(ids(), (QList<uint32_t>{1})) << "without a window number nothing changes";

    desktop().postUnregistered(desktop().window(1), "AXMoved", 1);
    settle();
    EXPECT_EQ(published.size(), count + 1);
}
