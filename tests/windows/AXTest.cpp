/*
 * Runs the AX helpers against a simulated desktop: attribute reads, window numbers, liveness,
 * timeouts and the search for windows by remote token. Tests open windows in one launched process,
 * then inject errors, a missing constructor or a cost per read to reach the failure paths. Errors
 * are expected to come back as absent values or empty lists. The last test covers the text used
 * for error codes in the log.
 */
#include "support/SimDesktopTest.h"
#include "windows/AX.h"
#include "windows/AXErrorLogName.h"
#include "windows/Log.h"

using platform::AXError;
using platform::Element;
using platform::sim::SimDesktop;

namespace {

class AXTest : public SimDesktopTest {
protected:
    static constexpr pid_t pid = 40;
    // Launches the process in the constructor, so that it exists before a test body opens windows
    // in it.
    AXTest() { launch(pid, "com.example.Editor"); }

    Element openWindow(uint32_t number, SimDesktop::WindowOptions options = {})
    {
        return desktop().openWindow(pid, number, options, false);
    }

    // Counts over whatever the recent log holds, so an exact count relies on no earlier message
    // there containing the same text.
    int noticesContaining(const QString& text)
    {
        int count = 0;
        for (const auto& event : Log::recent())
            count += event.message.contains(text) ? 1 : 0;
        return count;
    }
};

} // namespace

TEST_F(AXTest, ReadersYieldAbsentValuesOnErrorsAndOtherTypes)
{
    Element element = desktop().addElement(pid, "probe", {{"AXNumber", 2.0}, {"AXZero", 0.0}, {"AXText", QString("hi")}});
    // Numbers read as booleans, 2.0 as true and 0.0 as false, but text does not. No conversion is
    // made from number to string either.
    EXPECT_EQ(AX::boolean(element, "AXNumber"), true);
    EXPECT_EQ(AX::boolean(element, "AXZero"), false);
    EXPECT_EQ(AX::boolean(element, "AXText"), std::nullopt);
    EXPECT_EQ(AX::string(element, "AXText"), QString("hi"));
    EXPECT_EQ(AX::string(element, "AXNumber"), std::nullopt);
    EXPECT_EQ(AX::element(element, "AXText"), std::nullopt);
    EXPECT_TRUE(AX::elements(element, "AXText").isEmpty());

    // The attribute read "hi" a moment ago; once reads of it fail, the old value must not be
    // returned.
    desktop().fail(element, "AXText", AXError::cannotComplete);
    EXPECT_EQ(AX::string(element, "AXText"), std::nullopt);
    EXPECT_FALSE(AX::value(element, "AXText").has_value());
}

TEST_F(AXTest, WindowNumberZeroIsNoWindowID)
{
    EXPECT_EQ(AX::windowID(openWindow(0)), std::nullopt);
    EXPECT_EQ(AX::windowID(openWindow(77)), 77u);
}

TEST_F(AXTest, OnlyADestroyedElementIsDead)
{
    Element window = openWindow(5);
    // An error reading the role doesn't prove that the window is gone. Treating it as dead would
    // lose the windows of an application that is slow to answer.
    desktop().fail(window, "AXRole", AXError::cannotComplete);
    EXPECT_TRUE(AX::isAlive(window)) << "a busy application's window is alive";
    desktop().fail(window, "AXRole", AXError::attributeUnsupported);
    EXPECT_TRUE(AX::isAlive(window));
    desktop().closeWindow(5, false);
    EXPECT_FALSE(AX::isAlive(window));
}

TEST_F(AXTest, StandardWindowNeedsRoleAndSubrole)
{
    struct Case {
        QString role;
        QString subrole;
        bool standard;
    };
    const Case cases[] = {
        {"AXWindow", "AXStandardWindow", true},
        {"AXWindow", "AXDialog", false},
        {"AXWindow", "AXFloatingWindow", false},
        {"AXSheet", "AXStandardWindow", false},
    };
    // Gives each case a window number of its own, as all the windows stay open in the same
    // process.
    uint32_t number = 10;
    for (const Case& c : cases) {
        SimDesktop::WindowOptions options;
        options.role = c.role;
        options.subrole = c.subrole;
        EXPECT_EQ(AX::isStandardWindow(openWindow(number++, options)), c.standard) << c.role.toStdString() << " "
                                                                                    << c.subrole.toStdString();
    }
}

TEST_F(AXTest, ApplicationElementsCarryTheMessagingTimeout)
{
    EXPECT_EQ(desktop().timeoutOf(AX::app(pid)), AX::timeout);
    // The timeout set on one application's element and the default for other elements are separate
    // settings, so both are checked.
    AX::configureGlobalTimeout();
    EXPECT_EQ(desktop().defaultTimeout(), AX::timeout);
}

TEST_F(AXTest, RemoteTokenSearchFindsWindowsOffTheCurrentSpace)
{
    SimDesktop::WindowOptions elsewhere;
    elsewhere.space = 2;
    openWindow(31);
    openWindow(32, elsewhere);
    openWindow(33, elsewhere);

    // Window 31 exists but isn't asked for, and 99 is asked for but doesn't exist. Neither appears
    // in the result, and the missing one doesn't count as a stop by the deadline.
    const auto search = AX::windowsByRemoteToken(pid, {32, 33, 99}, 0.4);
    ASSERT_EQ(search.found.size(), 2);
    EXPECT_EQ(search.found[0].first, 32u);
    EXPECT_EQ(search.found[1].first, 33u);
    EXPECT_EQ(search.found[0].second, desktop().window(32));
    EXPECT_EQ(desktop().timeoutOf(search.found[0].second), AX::remoteElementTimeout);
    EXPECT_FALSE(search.stoppedByDeadline);
}

TEST_F(AXTest, RemoteTokenSearchReportsAWindowOnce)
{
    openWindow(32);
    // Registers window 32 a second time as a remote element. Number 40 has no window, so the
    // search still has something to look for after the first match and can meet 32 again.
    desktop().addRemoteElement(pid, 0, desktop().window(32));
    const auto search = AX::windowsByRemoteToken(pid, {32, 40}, 0.4);
    ASSERT_EQ(search.found.size(), 1);
    EXPECT_EQ(search.found[0].first, 32u);
}

TEST_F(AXTest, RemoteTokenSearchWithNothingToDoReturnsNothing)
{
    openWindow(32);
    EXPECT_TRUE(AX::windowsByRemoteToken(pid, {}, 0.4).found.isEmpty());
    // Window 32 exists and is asked for, but a last argument of 0 leaves the search nothing to
    // try.
    EXPECT_TRUE(AX::windowsByRemoteToken(pid, {32}, 0.4, 0).found.isEmpty());
}

TEST_F(AXTest, MissingRemoteTokenConstructorIsLoggedOnce)
{
    openWindow(32);
    desktop().setRemoteTokenConstructorAvailable(false);
    platform::Accessibility::install(&desktop()); // a fresh implementation is looked up anew
    EXPECT_TRUE(AX::windowsByRemoteToken(pid, {32}, 0.4).found.isEmpty());
    EXPECT_TRUE(AX::windowsByRemoteToken(pid, {32}, 0.4).found.isEmpty());
    EXPECT_EQ(noticesContaining("remote-token lookup unavailable"), 1);
}

TEST_F(AXTest, RemoteTokenSearchStopsAtItsDeadline)
{
    for (uint32_t number = 100; number < 200; ++number)
        openWindow(number);
    // At 0.01 per read, the budget of 0.4 pays for about 40 reads, while window 150 is the 51st
    // one opened.
    desktop().setReadCost(0.01);
    const auto search = AX::windowsByRemoteToken(pid, {150, 199}, 0.4);
    EXPECT_TRUE(search.stoppedByDeadline);
    EXPECT_TRUE(search.found.isEmpty()) << "the budget runs out long before element 150";
}

TEST(AXErrorLogName, NamesTheCodeOrCallsItUnknown)
{
    EXPECT_EQ(logName(AXError::notificationAlreadyRegistered), "alreadyRegistered(-25209)");
    EXPECT_EQ(logName(AXError::cannotComplete), "cannotComplete(-25204)");
    EXPECT_EQ(logName(AXError::success), "success(0)");
    // No enumerator has the value -1, so the number itself is kept in the text for whoever reads
    // the log.
    EXPECT_EQ(logName(static_cast<AXError>(-1)), "unknown(-1)");
}
