#include "desktop/support/Deadline.h"
#include "desktop/support/DesktopTest.h"

#include "platform/x11/KeyCodes.h"
#include "windows/RecencyStore.h"

#include <QDir>
#include <QTemporaryDir>

#include <csignal>

using platform::x11::ClientInfo;
using platform::x11::XReply;

namespace {

constexpr int64_t kTab = 48, kCommand = 55;
// How long the first press of the shortcut may take to show the panel.
constexpr double kFirstPanelWait = 0.25;

uint8_t x(int64_t virtualKey) { return *platform::x11::KeyCodes::xKeycode(virtualKey); }

std::optional<uint32_t> windowPid(platform::x11::Connection& c, xcb_window_t window)
{
    XReply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        c.xcb(), xcb_get_property(c.xcb(), 0, window, c.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!property || xcb_get_property_value_length(property.get()) != sizeof(uint32_t))
        return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(property.get()));
}

// The process's top-level windows that bypass the window manager, as the switcher panels
// do; with `mapped`, only those shown.
QList<xcb_window_t> floatingWindows(platform::x11::Connection& c, pid_t pid, bool mapped)
{
    QList<xcb_window_t> found;
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c.xcb(), xcb_query_tree(c.xcb(), c.root()), nullptr));
    if (!tree)
        return found;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        XReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c.xcb(), xcb_get_window_attributes(c.xcb(), children[i]), nullptr));
        if (attributes && attributes->override_redirect &&
            (!mapped || attributes->map_state == XCB_MAP_STATE_VIEWABLE) && windowPid(c, children[i]) == uint32_t(pid))
            found.append(children[i]);
    }
    return found;
}

} // namespace

// The program itself on a desktop with two terminals, with folders of its own and no
// session bus (so nothing waits for an accessibility grant).
class ProgramDesktopTest : public DesktopTest {
protected:
    std::optional<ClientInfo> startTerminal(const QString& title)
    {
        terminals_.push_back(desktop().launch({QStringLiteral("xterm"), QStringLiteral("-title"), title}));
        return desktop().waitForClient([&](const ClientInfo& c) { return c.title == title && c.viewable; });
    }

    std::unique_ptr<ChildProcess> startProgram()
    {
        const QString runtime = home_.path() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const auto folder = [&](const char* name) { return (home_.path() + u'/' + QLatin1String(name)).toLocal8Bit(); };
        return ChildProcess::start({QStringLiteral(PAVRELLE_PROGRAM)},
                                   {{"DISPLAY", desktop().display()},
                                    {"QT_QPA_PLATFORM", "xcb"},
                                    {"HOME", home_.path().toLocal8Bit()},
                                    {"XDG_CONFIG_HOME", folder("config")},
                                    {"XDG_DATA_HOME", folder("data")},
                                    {"XDG_CACHE_HOME", folder("cache")},
                                    {"XDG_RUNTIME_DIR", runtime.toLocal8Bit()},
                                    {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder("no-session-bus")}});
    }

    // Starts the program and waits until its panels exist: it takes its shortcut right after.
    std::unique_ptr<ChildProcess> startProgramWithPanels()
    {
        auto program = startProgram();
        if (program)
            desktop().waitUntil([&] { return !floatingWindows(desktop().x(), program->pid(), false).isEmpty(); });
        return program;
    }

    bool panelShown(pid_t program) { return !floatingWindows(desktop().x(), program, true).isEmpty(); }

    // Holds Super and presses Tab until the panel shows; Super stays down. A press made
    // before the program has taken its shortcut reaches the terminal in front and is
    // lost: Super is let go and the press made again, after a longer wait each time.
    bool openSwitcher(pid_t program)
    {
        const Deadline deadline(VirtualDesktop::kWait);
        for (double wait = kFirstPanelWait; !deadline.passed(); wait *= 2) {
            desktop().press(x(kCommand));
            desktop().press(x(kTab));
            desktop().release(x(kTab));
            if (desktop().waitUntil([&] { return panelShown(program); }, wait))
                return true;
            desktop().release(x(kCommand));
        }
        return false;
    }

    QTemporaryDir home_;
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

    kill(program->pid(), SIGTERM);
    ASSERT_TRUE(program->waitForExit(VirtualDesktop::kWait)) << "SIGTERM ends the program";
    const RecencyOrder saved = RecencyStore(home_.path() + QStringLiteral("/data/Pavrelle/window-recency.json")).load();
    ASSERT_FALSE(saved.entries.isEmpty()) << "the window order is written on the way out";
    EXPECT_EQ(saved.entries.first().windowID, behind);
}
