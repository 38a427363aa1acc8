/*
 * Runs the tab observer against a simulated desktop and checks when its callback fires, for which
 * window, and how many accessibility observers stay registered. The fixture launches one browser
 * process, makes window rows and tab targets backed by simulated elements, and appends the window
 * number of every callback to a list. Tests watch a row, post notices on elements, advance time
 * and then read that list. Time has to pass the observer's debounce before a call can be expected.
 */
#include "browser/AccessibilityTabObserver.h"

#include "support/SimDesktopTest.h"

namespace {

using platform::Element;
using Observer = AccessibilityTabObserver;

const QString chromium = QStringLiteral("org.chromium.Chromium");
constexpr pid_t browserPid = 40;

class AccessibilityTabObserverTest : public SimDesktopTest {
protected:
    AccessibilityTabObserverTest() { launch(browserPid, chromium); }
    ~AccessibilityTabObserverTest() override
    {
        // Dropped by hand, before the base class takes the desktop down, so that settle can still
        // run whatever work the observer's end leaves queued.
        observer.reset();
        settle();
    }

    WindowItem windowRow(uint32_t number, pid_t pid = browserPid, const QString& bundleID = chromium)
    {
        WindowItem row;
        row.id = number;
        row.pid = pid;
        row.bundleID = bundleID;
        // A number that is already open yields the existing window, and `pid` then only fills the
        // row. To move a number to another process, a test must close the window first.
        row.element = desktop().isOpen(number) ? desktop().window(number) : desktop().openWindow(pid, number, {.title = "w"});
        return row;
    }
    BrowserNavigationTarget target(const QString& label, BrowserNavigationTarget::Kind kind = BrowserNavigationTarget::Kind::tab)
    {
        BrowserNavigationTarget target;
        target.token = label;
        target.kind = kind;
        // The element always belongs to the default browser process, so a target in another
        // process has to be built by hand.
        target.element = desktop().addElement(browserPid, label);
        return target;
    }
    void watch(const WindowItem& row, const QList<BrowserNavigationTarget>& targets)
    {
        observer->watch(row, targets, [this, window = row.id] { calls.append(window); });
        // Lets the registration finish, so that notices posted right after this helper returns can
        // be heard.
        settle();
    }

    std::unique_ptr<Observer> observer = std::make_unique<Observer>();
    QList<uint32_t> calls;
};

} // namespace

// Window 7 gets six notices and window 8 one, yet each is reported once.
TEST_F(AccessibilityTabObserverTest, ABurstOfNoticesGivesOneCallAfterItEnds)
{
    const WindowItem first = windowRow(7);
    const WindowItem second = windowRow(8);
    const BrowserNavigationTarget a = target("a"), b = target("b"), c = target("c");
    watch(first, {a, b});
    watch(second, {c});
    for (int index = 0; index < 5; ++index) {
        // Even rounds post on b and odd ones on a, so notices from different tabs of one window
        // must share a single wait.
        desktop().post(index % 2 ? a.element : b.element, Observer::valueChanged);
        advance(0.006);
    }
    desktop().post(first.element, Observer::selectionChanged);
    desktop().post(c.element, Observer::valueChanged);
    // The first notice is now 30 ms plus the debounce less 5 ms old, which is 25 ms past the
    // debounce. A wait counted from the first notice would already have fired; one restarted by
    // each notice has 5 ms left.
    advance(Observer::debounce - 0.005);
    EXPECT_TRUE(calls.isEmpty());
    advance(0.01);
    EXPECT_EQ(calls, (QList<uint32_t>{7, 8}));
}

TEST_F(AccessibilityTabObserverTest, WatchingAgainRegistersOnlyTheTabsThatCameAndDropsThoseThatWent)
{
    const WindowItem row = windowRow(7);
    const BrowserNavigationTarget a = target("a"), b = target("b"), c = target("c");
    const BrowserNavigationTarget group = target("g", BrowserNavigationTarget::Kind::group);
    watch(row, {group, a, b});
    // Repeating the same watch must reuse the observer, not add a second one.
    watch(row, {group, a, b});
    EXPECT_EQ(desktop().liveObserverCount(browserPid), 1);
    watch(row, {a, c});

    desktop().post(b.element, Observer::valueChanged);
    desktop().post(group.element, Observer::valueChanged);
    advance(1);
    EXPECT_TRUE(calls.isEmpty()) << "a closed tab and a group are not heard";
    desktop().post(c.element, Observer::valueChanged);
    // Waiting between the two notices keeps them from merging into one call, so the expected list
    // shows that both the new tab c and the retained tab a are heard.
    advance(1);
    desktop().post(a.element, Observer::valueChanged);
    advance(1);
    EXPECT_EQ(calls, (QList<uint32_t>{7, 7}));
    EXPECT_EQ(desktop().liveObserverCount(browserPid), 1);
}

TEST_F(AccessibilityTabObserverTest, AReusedWindowNumberGetsAFreshObservation)
{
    const WindowItem old = windowRow(7);
    const BrowserNavigationTarget a = target("a");
    watch(old, {a});
    // Closing the window frees number 7, so windowRow opens a new one under process 41 and does
    // not return the old element.
    desktop().closeWindow(7);
    launch(41, chromium);
    const WindowItem reused = windowRow(7, 41);
    BrowserNavigationTarget b;
    b.token = "b";
    b.element = desktop().addElement(41, "b");
    watch(reused, {b});
    EXPECT_EQ(desktop().liveObserverCount(browserPid), 0) << "the old process's observer went";
    EXPECT_EQ(desktop().liveObserverCount(41), 1);
    // The tab of the old process must stay silent, although its window number is being watched
    // again.
    desktop().post(a.element, Observer::valueChanged);
    advance(1);
    EXPECT_TRUE(calls.isEmpty());
    desktop().post(b.element, Observer::valueChanged);
    advance(1);
    EXPECT_EQ(calls, QList<uint32_t>{7});
}

TEST_F(AccessibilityTabObserverTest, ForgetDropsAWaitingCallAndEveryLaterOne)
{
    const WindowItem row = windowRow(7);
    const BrowserNavigationTarget a = target("a");
    watch(row, {a});
    desktop().post(a.element, Observer::valueChanged);
    // Half the debounce leaves the call still waiting, so forget has something to cancel.
    advance(Observer::debounce / 2);
    observer->forget(7);
    settle();
    desktop().post(a.element, Observer::valueChanged);
    desktop().post(row.element, Observer::selectionChanged);
    advance(1);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(desktop().liveObserverCount(browserPid), 0);
}

TEST_F(AccessibilityTabObserverTest, UnsupportedApplicationsAndRefusedObserversAreLeftAlone)
{
    launch(50, "com.example.Editor");
    watch(windowRow(9, 50, "com.example.Editor"), {});
    EXPECT_EQ(desktop().liveObserverCount(50), 0);
    // The process is the one launched as a supported browser, and only the row's bundle identifier
    // differs, so the identifier alone must rule it out.
    watch(windowRow(10, browserPid, "com.vivaldi.Vivaldi"), {target("v")});
    EXPECT_EQ(desktop().liveObserverCount(browserPid), 0) << "Vivaldi's tabs are not driven";

    // With the observer refused, watching must fail quietly: the later notice produces no call.
    desktop().refuseObserver(browserPid, platform::AXError::cannotComplete);
    const BrowserNavigationTarget a = target("a");
    watch(windowRow(7), {a});
    desktop().post(a.element, Observer::valueChanged);
    advance(1);
    EXPECT_TRUE(calls.isEmpty());
}
