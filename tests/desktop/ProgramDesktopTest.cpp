#include "desktop/support/DesktopTest.h"
#include "desktopdriver/VirtualKeys.h"
#include "desktop/support/KeyReceiver.h"
#include "desktop/support/RunningProgram.h"
#include "desktop/support/Deadline.h"


#include "platform/x11/AccessibilityBus.h"
#include "windows/RecencyStore.h"

#include <xcb/xcb_ewmh.h>

#include <algorithm>
#include <csignal>

using platform::x11::ClientInfo;

namespace {
// How long a press in the setup window is given to take effect before it is made again.
constexpr double kPressRetry = 1.0;
} // namespace

using namespace VirtualKeys;

// The program itself on a desktop with a terminal behind the window in front, with
// folders of its own and no session bus unless a test starts one.
class ProgramDesktopTest : public DesktopTest {
protected:
    std::optional<ClientInfo> startTerminal(const QString& title)
    {
        terminals_.push_back(desktop().launch({QStringLiteral("xterm"), QStringLiteral("-title"), title}));
        return desktop().waitForClient([&](const ClientInfo& c) { return c.title == title && c.viewable; });
    }

    // The setup window, in either language, once it has the focus.
    std::optional<ClientInfo> waitForOnboarding(const RunningProgram& program)
    {
        const auto window = desktop().waitForClient([&](const ClientInfo& c) {
            return c.pid == program.pid() && c.viewable
                   && (c.title == QStringLiteral("Pavrelleの初期設定") || c.title == QStringLiteral("Set Up Pavrelle"));
        });
        if (!window || !desktop().waitUntil([&] { return desktop().activeWindow() == window->window; }))
            return std::nullopt;
        return window;
    }

    std::vector<std::unique_ptr<ChildProcess>> terminals_;
};

TEST_F(ProgramDesktopTest, SuperTabShowsThePanelAndReleasingSuperRaisesTheOtherTerminal)
{
    const auto terminal = startTerminal(QStringLiteral("Terminal"));
    ASSERT_TRUE(terminal);
    // The window in front notes the keys that reach it: a press made before the program has
    // taken its shortcut shows there and is made again, and one the program took opened a
    // session, so letting go of Super switches exactly once.
    const auto front = KeyReceiver::create(desktop());
    ASSERT_TRUE(front) << "the window in front did not get the focus";

    auto program = RunningProgram::start(desktop());
    ASSERT_TRUE(program) << "pavrelle did not start";
    ASSERT_TRUE(program->openSwitcher(desktop(), *front)) << "Super+Tab did not show the panel";

    desktop().release(x(kCommand));
    EXPECT_TRUE(desktop().waitUntil([&] { return !program->panelShown(desktop()); }));
    EXPECT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == terminal->window; }))
        << "releasing Super raises the terminal behind the window in front";

    ASSERT_TRUE(program->quit(VirtualDesktop::kWait)) << "SIGTERM ends the program";
    const RecencyOrder saved = RecencyStore(program->dataHome() + QStringLiteral("/Pavrelle/window-recency.json")).load();
    ASSERT_FALSE(saved.entries.isEmpty()) << "the window order is written on the way out";
    EXPECT_EQ(saved.entries.first().windowID, terminal->window);
}

TEST_F(ProgramDesktopTest, TurningTheAccessibilitySwitchOnWhileTheProgramRunsStartsTheSwitcher)
{
    // A new session starts with the accessibility switch off.
    ASSERT_TRUE(desktop().startSessionBus());
    auto program = RunningProgram::start(desktop());
    ASSERT_TRUE(program) << "pavrelle did not start";
    ASSERT_TRUE(waitForOnboarding(*program)) << "without the permission the setup window opens";
    const auto front = KeyReceiver::create(desktop());
    ASSERT_TRUE(front) << "the window in front did not get the focus";
    // Once it has launched, a shortcut it took with the switch off would keep Tab from the
    // window in front.
    ASSERT_TRUE(program->waitUntilIdle(desktop())) << "pavrelle did not answer a ping";
    desktop().chord({x(kCommand)}, x(kTab));
    EXPECT_TRUE(front->waitFor({true, x(kTab), XCB_MOD_MASK_4}, VirtualDesktop::kWait))
        << "Super+Tab reaches the window in front while the switch is off";

    ASSERT_TRUE(desktop().turnAccessibilityOn());
    EXPECT_TRUE(program->openSwitcher(desktop(), *front)) << "Super+Tab did not show the panel once the switch was on";
}

TEST_F(ProgramDesktopTest, TheSetupWindowsButtonTurnsTheSwitchOnAndTheSwitcherStartsWithoutARestart)
{
    ASSERT_TRUE(desktop().startSessionBus());
    auto program = RunningProgram::start(desktop(), true);
    ASSERT_TRUE(program) << "pavrelle did not start";
    ASSERT_TRUE(waitForOnboarding(*program)) << "at the first start with the switch off the setup window opens";
    ASSERT_EQ(platform::x11::AccessibilityBus::isEnabled(), false);

    // Its button has the keyboard while the permission is missing. A press that comes before
    // the window has taken the keyboard is lost, so it is made again until the switch is on.
    const Deadline deadline(VirtualDesktop::kWait);
    while (!deadline.passed() && platform::x11::AccessibilityBus::isEnabled() != true) {
        desktop().press(x(kSpace));
        desktop().release(x(kSpace));
        desktop().waitUntil([] { return platform::x11::AccessibilityBus::isEnabled() == true; }, kPressRetry);
    }
    const auto front = KeyReceiver::create(desktop());
    ASSERT_TRUE(front) << "the window in front did not get the focus";
    EXPECT_TRUE(program->openSwitcher(desktop(), *front)) << "Super+Tab shows the panel in the same process";
    EXPECT_EQ(platform::x11::AccessibilityBus::isEnabled(), true) << "the button turned the desktop's switch on";
}

TEST_F(ProgramDesktopTest, ASecondStartOpensTheRunningOnesSetupWindowAndEnds)
{
    auto program = RunningProgram::start(desktop());
    ASSERT_TRUE(program) << "pavrelle did not start";
    ASSERT_TRUE(program->waitUntilIdle(desktop())) << "pavrelle did not answer a ping";
    for (int start = 0; start < 2; ++start) {
        // A second start after the window was closed must bring it back as well.
        const auto again = program->startAgain();
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->waitForExit(VirtualDesktop::kWait)) << "the second start ends by itself";
        const auto window = waitForOnboarding(*program);
        ASSERT_TRUE(window) << "the running program opens its setup window";
        xcb_ewmh_request_close_window(desktop().x().ewmh(), 0, window->window, XCB_CURRENT_TIME,
                                      XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
        desktop().x().flush();
        EXPECT_TRUE(desktop().waitUntil([&] {
            const auto clients = desktop().clients();
            return std::none_of(clients.begin(), clients.end(), [&](const ClientInfo& c) { return c.window == window->window && c.viewable; });
        }));
    }
    EXPECT_EQ(::kill(program->pid(), 0), 0) << "the first one goes on running";
}
