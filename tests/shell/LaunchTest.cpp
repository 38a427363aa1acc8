/*
 * Exercises launch and quit of the application delegate on a simulated desktop. A test first
 * arranges apps, windows, accessibility trust, stored settings or refused key taps, then calls
 * launchDelegate(), because these have to be in place before the delegate reads them. settle()
 * lets queued work run and advance() moves simulated time, so a check placed before either of them
 * pins what has not happened yet. Results are read back from the delegate's flags, the published
 * window list, the log and the files written. The parameterised suites at the end cover quitting
 * just after a switch, the setup window and the key tap's location.
 */
#include "ShellTest.h"

#include "windows/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

namespace {

const QString appCategory = QStringLiteral("app");

class LaunchTest : public ShellTest {
protected:
    // The display name is the last dot-separated part of the bundle ID, so "com.example.Editor"
    // becomes "Editor". An app passed with regular = false still runs and can own windows, but is
    // not expected among the watched apps.
    platform::Element launchApp(pid_t pid, const QString& bundleID, bool regular = true)
    {
        platform::RunningApplication application;
        application.pid = pid;
        application.localizedName = bundleID.section(u'.', -1);
        application.bundleIdentifier = bundleID;
        application.regular = regular;
        return desktop().launch(application, false);
    }
};

} // namespace

TEST_F(LaunchTest, TrustedLaunchStartsEveryServiceOnceAndFeedsTheSwitcher)
{
    launchApp(100, "com.example.Editor");
    desktop().openWindow(100, 10, {.title = "notes.txt"});
    launchApp(200, "com.example.MenuHelper", false);
    desktop().setFrontmost(100, false);

    launchDelegate();
    settle();

    EXPECT_TRUE(delegate().servicesStarted());
    EXPECT_FALSE(delegate().tapFailed());
    EXPECT_TRUE(hotkeyTap().isRunning());
    EXPECT_EQ(hotkeyTap().locationName(), "annotated");
    EXPECT_EQ(linesStartingWith(appCategory, "services started: 1 apps"), 1) << "the helper is not a regular app";
    EXPECT_TRUE(publishedWindows().contains(10));

    EXPECT_FALSE(controller().opensWithSearch());
    hotkeyTap().setKeepOpen(true);
    EXPECT_TRUE(controller().opensWithSearch()) << "search mode follows keep-open mode as it is now";

    // Calling again after a successful start must do nothing. The prefix below omits the app
    // count, so a second start would be caught whatever number it logged.
    delegate().startServices();
    settle();
    EXPECT_EQ(linesStartingWith(appCategory, "services started"), 1);

    // This app appears after the services are up, so the scan made at start cannot have found it;
    // its window has to arrive through the activation below.
    launchApp(300, "com.example.Viewer");
    desktop().openWindow(300, 30, {.title = "photo.png"});
    desktop().setFrontmost(300, true);
    settle();
    EXPECT_TRUE(publishedWindows().contains(30)) << "workspace notifications reach the window store";
}

TEST_F(LaunchTest, LaunchRegistersDefaultsAndClearsWhatEarlierRunsLeft)
{
    settings().setBool("PavrelleShowTabs", true);
    const QString snapshots = folders().temporary + "/Pavrelle-browser-snapshots";
    // The nested folder makes the snapshot directory non-empty, so launch has to remove it
    // recursively.
    QDir().mkpath(snapshots + "/m3z");

    launchDelegate();
    settle();

    // The test stores neither of these two keys, so the values read here come from the defaults
    // registered during launch.
    EXPECT_EQ(settings().boolValue("PavrelleEnabled"), true);
    EXPECT_EQ(settings().stringValue("PavrelleTapLocation"), QString("annotated"));
    EXPECT_FALSE(settings().storedKeys().contains("PavrelleEnabled")) << "registered, not stored";
    EXPECT_FALSE(settings().value("PavrelleShowTabs"));
    EXPECT_FALSE(QFileInfo::exists(snapshots));
    EXPECT_TRUE(log().messages(appCategory).first().startsWith("launched Pavrelle "));
    EXPECT_EQ(desktop().defaultTimeout(), 0.25);
}

TEST_F(LaunchTest, MonitoringSwitchFollowsTheEnabledSetting)
{
    // A stored false must win over the registered default of true. It turns off only the tap's
    // monitoring; the services start all the same.
    settings().setBool("PavrelleEnabled", false);
    launchDelegate();
    EXPECT_TRUE(delegate().servicesStarted());
    EXPECT_FALSE(hotkeyTap().enabled());
}

TEST_F(LaunchTest, AFailedTapStartStartsNothingElseAndALaterCallRetries)
{
    launchApp(100, "com.example.Editor");
    desktop().openWindow(100, 10, {.title = "notes.txt"});
    // Only the annotated location is refused, which is the one used when no tap location is
    // stored.
    taps().setRefused(platform::TapLocation::annotatedSession, true);

    launchDelegate();
    settle();

    EXPECT_TRUE(delegate().tapFailed());
    EXPECT_FALSE(delegate().servicesStarted());
    EXPECT_TRUE(publishedWindows().isEmpty()) << "no window store without key taps";
    EXPECT_EQ(linesStartingWith(appCategory, "services started"), 0);

    // The failed start left servicesStarted() false, so the next call goes through the whole start
    // again. It can succeed only once the refusal is lifted, and success also clears tapFailed().
    taps().setRefused(platform::TapLocation::annotatedSession, false);
    delegate().startServices();
    settle();

    EXPECT_FALSE(delegate().tapFailed());
    EXPECT_TRUE(delegate().servicesStarted());
    EXPECT_TRUE(publishedWindows().contains(10));
}

TEST_F(LaunchTest, TheBroadcastRechecksTrustHalfASecondLater)
{
    setTrusted(false);
    launchDelegate();
    settle();
    EXPECT_FALSE(delegate().servicesStarted());
    EXPECT_FALSE(hotkeyTap().isRunning());

    // The log line is written as soon as the broadcast arrives, with the trust of that moment; the
    // start itself waits for the later recheck.
    broadcast().post();
    EXPECT_EQ(log().messages(appCategory).last(), "accessibility grant changed broadcast; trusted: false");
    // The full delay passes while trust is still missing, so the recheck runs and starts nothing.
    // It also leaves no earlier recheck pending that could start the services too soon in the next
    // step.
    advance(0.5);
    EXPECT_FALSE(delegate().servicesStarted());

    setTrusted(true);
    broadcast().post();
    EXPECT_EQ(log().messages(appCategory).last(), "accessibility grant changed broadcast; trusted: true");
    // The two steps bracket the delay: at 0.49 s nothing has started, and the further 0.01 s
    // reaches 0.5 s, when the recheck finds the grant.
    advance(0.49);
    EXPECT_FALSE(delegate().servicesStarted());
    advance(0.01);
    EXPECT_TRUE(delegate().servicesStarted());
}

TEST_F(LaunchTest, AnAccessoryAppThatActivatesIsNotWatchedButItsActivationIsPassedOn)
{
    launchDelegate();
    settle();
    // Both apps are launched after the services have started, so being watched depends on what
    // happens when they activate.
    launchApp(200, "com.example.MenuHelper", false);
    desktop().openWindow(200, 20, {.title = "helper"});
    launchApp(300, "com.example.Viewer");
    desktop().openWindow(300, 30, {.title = "photo.png"});

    desktop().setFrontmost(200, true);
    settle();
    EXPECT_FALSE(publishedWindows().contains(20));

    desktop().setFrontmost(300, true);
    settle();
    EXPECT_TRUE(publishedWindows().contains(30)) << "a regular app that activates is watched from then on";
}

TEST_F(LaunchTest, TerminationReachesTheStoreAndDropsTheAppsIcons)
{
    launchApp(100, "com.example.Editor");
    desktop().openWindow(100, 10, {.title = "notes.txt"});
    launchDelegate();
    settle();
    // Without this, the check after quitting would also pass if the window had never been
    // published.
    ASSERT_TRUE(publishedWindows().contains(10));
    QImage siteIcon(16, 16, QImage::Format_ARGB32);
    siteIcon.fill(Qt::red);
    // The icon is filed under window 10 and process 100. Quitting process 100 must therefore clear
    // an icon that is looked up by window alone.
    controller().icons().setFavicon(siteIcon, 10, 100);

    desktop().quit(100, true);
    settle();
    EXPECT_FALSE(publishedWindows().contains(10));
    EXPECT_FALSE(controller().icons().windowIcon(10)) << "the application's icons are dropped";
}

TEST_F(LaunchTest, QuitWritesAPendingRecencySaveAndRemovesTheSnapshots)
{
    launchApp(100, "com.example.Editor");
    desktop().openWindow(100, 10, {.title = "notes.txt"});
    launchDelegate();
    settle();
    const QString recencyFile = folders().applicationSupport + "/Pavrelle/window-recency.json";
    const QString snapshots = folders().temporary + "/Pavrelle-browser-snapshots";
    // Created after launch, since launching removes this folder itself and would hide whether
    // quitting does.
    QDir().mkpath(snapshots);
    ASSERT_FALSE(QFileInfo::exists(recencyFile)) << "the save waits 3 s";

    // No settle() or advance() follows, so the pending save has to be written before this call
    // returns.
    delegate().applicationWillTerminate();

    EXPECT_TRUE(QFileInfo::exists(recencyFile));
    EXPECT_FALSE(QFileInfo::exists(snapshots));
}

namespace {

// One way of switching to the viewer just before quitting. Both flags false would mean no switch
// at all, so that combination has no row.
struct QuitAfterSwitchCase {
    const char* name;
    // Committing a window hands it to the store; committing an application only activates it.
    bool windowChosen;
    // The desktop has brought the viewer to the front; its notices are not handled yet.
    bool raised;
};

class QuitAfterSwitchTest : public LaunchTest, public ::testing::WithParamInterface<QuitAfterSwitchCase> {};

} // namespace

TEST_P(QuitAfterSwitchTest, TheOrderWrittenAtQuitHasTheViewerFirst)
{
    const QuitAfterSwitchCase& c = GetParam();
    launchApp(100, "com.example.Editor");
    desktop().openWindow(100, 10, {.title = "notes.txt"});
    launchApp(200, "com.example.Viewer");
    desktop().openWindow(200, 20, {.title = "photo.png"});
    // The editor starts in front with window 10 focused, which puts 10 first. The assertion after
    // launch confirms that order, so finding 20 first at the end can only come from the switch.
    desktop().setFrontmost(100, false);
    desktop().focus(10, false);
    launchDelegate();
    settle();
    ASSERT_EQ(publishedWindows().first(), 10u);

    if (c.windowChosen)
        windowStore().noteActivated(20);
    // There is deliberately no settle() after these two calls: the activation and focus notices
    // are still waiting when the program quits, and the saved order must include them anyway.
    if (c.raised) {
        desktop().setFrontmost(200);
        desktop().focus(20);
    }
    delegate().applicationWillTerminate();

    // A fresh store reads the file back, so the check sees what reached the disk and not the
    // running store's memory.
    const RecencyOrder saved = RecencyStore(recencyStore().filePath()).load();
    ASSERT_EQ(saved.entries.size(), 2);
    EXPECT_EQ(saved.entries.first().windowID, 20u) << "the switch is part of the order written at quit";
}

INSTANTIATE_TEST_SUITE_P(Cases, QuitAfterSwitchTest,
                         ::testing::Values(QuitAfterSwitchCase{"WindowChosenAndRaised", true, true},
                                           QuitAfterSwitchCase{"WindowChosenNotYetRaised", true, false},
                                           QuitAfterSwitchCase{"ApplicationChosenAndRaised", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// The setup window is expected when trust is missing, or when setup was neither completed nor
// deferred. "trusted, deferred" therefore shows nothing, while "untrusted, completed" shows the
// window again.
struct OnboardingCase {
    const char* name;
    bool trusted;
    bool completed;
    bool deferred;
    bool shown;
};

class OnboardingAtLaunchTest : public ShellTest, public ::testing::WithParamInterface<OnboardingCase> {};

} // namespace

TEST_P(OnboardingAtLaunchTest, OpensUnlessTrustedAndSetUpBefore)
{
    const OnboardingCase& c = GetParam();
    setTrusted(c.trusted);
    settings().setBool("PavrelleSetupCompletedV2", c.completed);
    settings().setBool("PavrelleSetupDeferredV2", c.deferred);

    launchDelegate();
    EXPECT_FALSE(delegate().setup().isVisible()) << "it opens from the main queue, after the launch";
    settle();

    EXPECT_EQ(delegate().setup().isVisible(), c.shown);
    // Services depend on trust alone: "trusted, new" has them running behind the open setup
    // window.
    EXPECT_EQ(delegate().servicesStarted(), c.trusted);
}

INSTANTIATE_TEST_SUITE_P(Cases, OnboardingAtLaunchTest,
                         ::testing::Values(OnboardingCase{"trusted, new", true, false, false, true},
                                           OnboardingCase{"trusted, completed", true, true, false, false},
                                           OnboardingCase{"trusted, deferred", true, false, true, false},
                                           OnboardingCase{"untrusted, completed", false, true, false, true},
                                           OnboardingCase{"untrusted, deferred", false, false, true, true}),
                         [](const auto& info) {
                             // GoogleTest allows only letters and digits in these names, so
                             // "trusted, new" becomes "trustednew". Rows must still differ once
                             // everything else is stripped.
                             return QString(info.param.name).remove(QRegularExpression("[^A-Za-z]")).toStdString();
                         });

namespace {

// The reported name and the actual level are separate expectations because they can differ: a
// stored "kernel" is reported unchanged, yet the tap sits at the annotated session level. An empty
// `stored` writes nothing, which tests the default.
struct TapLocationCase {
    const char* name;
    std::optional<QString> stored;
    QString expectedName;
    platform::TapLocation level;
};

class TapLocationAtLaunchTest : public ShellTest, public ::testing::WithParamInterface<TapLocationCase> {};

} // namespace

TEST_P(TapLocationAtLaunchTest, TheSettingChoosesWhereTheKeyTapSits)
{
    const TapLocationCase& c = GetParam();
    if (c.stored)
        settings().setString("PavrelleTapLocation", *c.stored);

    launchDelegate();

    EXPECT_EQ(hotkeyTap().locationName(), c.expectedName);
    EXPECT_FALSE(taps().chain(c.level).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, TapLocationAtLaunchTest,
                         ::testing::Values(TapLocationCase{"absent", std::nullopt, "annotated",
                                                           platform::TapLocation::annotatedSession},
                                           TapLocationCase{"session", QString("session"), "session",
                                                           platform::TapLocation::session},
                                           TapLocationCase{"other", QString("kernel"), "kernel",
                                                           platform::TapLocation::annotatedSession}),
                         [](const auto& info) { return std::string(info.param.name); });
