#include "desktop/support/Deadline.h"
#include "desktop/support/DesktopTest.h"
#include "desktop/support/RunningProgram.h"

#include "desktopdriver/FloatingWindows.h"

#include "platform/x11/KeyCodes.h"
#include "windows/RecencyStore.h"

using platform::x11::ClientInfo;

namespace {

constexpr int64_t kTab = 48, kEscape = 53, kCommand = 55;
// How long the first press of the shortcut may take to show the panel.
constexpr double kFirstPanelWait = 0.25;

uint8_t x(int64_t virtualKey) { return *platform::x11::KeyCodes::xKeycode(virtualKey); }

} // namespace

// The program itself on a desktop with two terminals, with folders of its own and no
// session bus.
class ProgramDesktopTest : public DesktopTest {
protected:
    std::optional<ClientInfo> startTerminal(const QString& title)
    {
        terminals_.push_back(desktop().launch({QStringLiteral("xterm"), QStringLiteral("-title"), title}));
        return desktop().waitForClient([&](const ClientInfo& c) { return c.title == title && c.viewable; });
    }

    // Starts the program and waits until its panels exist: it takes its shortcut right after.
    std::unique_ptr<RunningProgram> startProgramWithPanels()
    {
        auto program = RunningProgram::start(desktop());
        if (program)
            desktop().waitUntil([&] { return FloatingWindows(desktop().x(), program->pid()).anyMade(); });
        return program;
    }

    bool panelShown(pid_t program) { return !FloatingWindows(desktop().x(), program).shown().isEmpty(); }

    // Holds Super and presses Tab until the panel shows; Super stays down. A press made
    // before the program has taken its shortcut reaches the terminal in front and is
    // lost: the press is made again, after a longer wait each time. A session the program
    // did open but has not shown yet is cancelled with Escape first, so that letting go of
    // Super switches nothing.
    bool openSwitcher(pid_t program)
    {
        const Deadline deadline(VirtualDesktop::kWait);
        for (double wait = kFirstPanelWait; !deadline.passed(); wait *= 2) {
            desktop().press(x(kCommand));
            desktop().press(x(kTab));
            desktop().release(x(kTab));
            if (desktop().waitUntil([&] { return panelShown(program); }, wait))
                return true;
            desktop().press(x(kEscape));
            desktop().release(x(kEscape));
            desktop().release(x(kCommand));
        }
        return false;
    }

    std::vector<std::unique_ptr<ChildProcess>> terminals_;
};

TEST_F(ProgramDesktopTest, SuperTabShowsThePanelAndReleasingSuperRaisesTheOtherTerminal)
{
    const auto first = startTerminal(QStringLiteral("First"));
    const auto second = startTerminal(QStringLiteral("Second"));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == second->window; }));

    auto program = startProgramWithPanels();
    ASSERT_TRUE(program) << "pavrelle did not start";
    ASSERT_TRUE(openSwitcher(program->pid())) << "Super+Tab did not show the panel";
    // The terminal behind the one in front as the session opened.
    const xcb_window_t behind = desktop().activeWindow() == second->window ? first->window : second->window;

    desktop().release(x(kCommand));
    EXPECT_TRUE(desktop().waitUntil([&] { return !panelShown(program->pid()); }));
    EXPECT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == behind; }))
        << "releasing Super raises the terminal that was not in front";

    ASSERT_TRUE(program->quit(VirtualDesktop::kWait)) << "SIGTERM ends the program";
    const RecencyOrder saved = RecencyStore(program->dataHome() + QStringLiteral("/Pavrelle/window-recency.json")).load();
    ASSERT_FALSE(saved.entries.isEmpty()) << "the window order is written on the way out";
    EXPECT_EQ(saved.entries.first().windowID, behind);
}
