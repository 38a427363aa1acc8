#include "desktop/support/Deadline.h"
#include "desktop/support/DesktopTest.h"
#include "desktop/support/KeyReceiver.h"
#include "desktop/support/RunningProgram.h"
#include "desktopdriver/FloatingWindows.h"
#include "desktopdriver/VirtualKeys.h"
#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QFile>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

using platform::x11::ClientInfo;
using namespace VirtualKeys;

namespace {

// The program's icon in a system tray (trayer, an XEmbed tray) on the test desktop.
class StatusIconDesktopTest : public DesktopTest {
protected:
    bool startTray()
    {
        tray_ = desktop().launch({QStringLiteral("trayer"), QStringLiteral("--edge"), QStringLiteral("top"),
                                  QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--transparent"),
                                  QStringLiteral("false"), QStringLiteral("--tint"), QStringLiteral("0xffffff")});
        return tray_ && desktop().waitForClient([&](const ClientInfo& c) { return c.pid == tray_->pid(); });
    }

    // A window of the process embedded below the tray's windows, once there is one.
    xcb_window_t embeddedIcon(pid_t pid)
    {
        xcb_window_t found = XCB_WINDOW_NONE;
        desktop().waitUntil([&] { return (found = findIcon(desktop().x().root(), pid, false)) != XCB_WINDOW_NONE; });
        return found;
    }

    // The strongest difference of a pixel from the icon's corner pixel: how much ink the icon shows.
    int contrast(xcb_window_t icon)
    {
        xcb_connection_t* c = desktop().x().xcb();
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, icon), nullptr);
        if (!geometry)
            return -1;
        const uint16_t width = geometry->width, height = geometry->height;
        std::free(geometry);
        auto* image = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, icon, 0, 0, width, height, ~0u), nullptr);
        if (!image)
            return -1;
        const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        const int count = xcb_get_image_data_length(image) / 4;
        const uint32_t corner = count > 0 ? pixels[0] : 0;
        int strongest = 0;
        for (int i = 0; i < count; ++i) {
            int difference = 0;
            for (int shift : {0, 8, 16})
                difference = std::max(difference, std::abs(int((pixels[i] >> shift) & 0xff) - int((corner >> shift) & 0xff)));
            strongest = std::max(strongest, difference);
        }
        std::free(image);
        return strongest;
    }

    // Clicks the icon until one of the program's pop-ups, its menu, shows; false when none did.
    bool openMenu(xcb_window_t icon, const RunningProgram& program)
    {
        FloatingWindows popups(desktop().x(), program.pid());
        const Deadline deadline(VirtualDesktop::kWait);
        // A click that comes before the icon takes the pointer is lost; it is made again.
        while (!deadline.passed()) {
            desktop().click(icon, kRightButton);
            if (desktop().waitUntil([&] { return !popups.shown().isEmpty(); }, kClickRetry))
                return waitForKeyboardTaken(deadline);

        }
        return false;
    }
    // A menu takes the keyboard a moment after it shows; keys typed before that go elsewhere.
    // No event tells the test, so it tries to take the keyboard itself until it cannot.
    bool waitForKeyboardTaken(const Deadline& deadline)
    {
        xcb_connection_t* c = desktop().x().xcb();
        while (!deadline.passed()) {
            auto* grab = xcb_grab_keyboard_reply(
                c, xcb_grab_keyboard(c, 0, desktop().x().root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                nullptr);
            const bool taken = grab && grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
            std::free(grab);
            if (taken)
                return true;
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            desktop().x().flush();
            desktop().waitUntil([] { return false; }, kGrabRetry);
        }
        return false;
    }
    // Chooses the menu's entry `fromTheEnd` places above its end, with the keys a person uses.
    void chooseFromTheEnd(int fromTheEnd)
    {
        for (int step = 0; step < fromTheEnd; ++step)
            type(kUp);
        type(kReturn);
    }
    void type(int64_t key)
    {
        desktop().press(x(key));
        desktop().release(x(key));
    }

    static constexpr uint8_t kRightButton = 3;
    static constexpr double kClickRetry = 3.0;
    static constexpr double kGrabRetry = 0.05;
    std::unique_ptr<ChildProcess> tray_;

private:
    xcb_window_t findIcon(xcb_window_t window, pid_t pid, bool belowTray)
    {
        xcb_connection_t* c = desktop().x().xcb();
        const std::optional<pid_t> owner = windowPid(window);
        if (belowTray && owner == pid)
            return window;
        const bool trayHere = belowTray || (tray_ && owner == tray_->pid());
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree)
            return XCB_WINDOW_NONE;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        xcb_window_t found = XCB_WINDOW_NONE;
        for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++i)
            found = findIcon(children[i], pid, trayHere);
        std::free(tree);
        return found;
    }
    std::optional<pid_t> windowPid(xcb_window_t window)
    {
        xcb_connection_t* c = desktop().x().xcb();
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, desktop().x().ewmh()->_NET_WM_PID, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        std::optional<pid_t> pid;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = pid_t(*static_cast<const uint32_t*>(xcb_get_property_value(reply)));
        std::free(reply);
        return pid;
    }
};

} // namespace

TEST_F(StatusIconDesktopTest, TheMarkSitsInTheTrayAndIsDimmedWhileAnotherProgramHoldsTheShortcut)
{
    ASSERT_TRUE(startTray()) << "trayer did not start";
    int shown = -1;
    {
        auto program = RunningProgram::start(desktop());
        ASSERT_TRUE(program) << "pavrelle did not start";
        const xcb_window_t icon = embeddedIcon(program->pid());
        ASSERT_NE(icon, XCB_WINDOW_NONE) << "the program's icon is embedded in the tray";
        ASSERT_TRUE(program->waitUntilIdle(desktop()));
        ASSERT_TRUE(desktop().waitUntil([&] { return (shown = contrast(icon)) > 100; }))
            << "the running program's mark is drawn in full; contrast " << shown;
        ASSERT_TRUE(program->quit(VirtualDesktop::kWait));
    }

    // Another program holds Super+Tab: the key taps cannot start.
    auto other = platform::x11::Connection::open(desktop().display());
    ASSERT_TRUE(other);
    const auto cookie = xcb_grab_key_checked(other->xcb(), 0, other->root(), XCB_MOD_MASK_4, x(kTab),
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    ASSERT_EQ(xcb_request_check(other->xcb(), cookie), nullptr);
    auto program = RunningProgram::start(desktop());
    ASSERT_TRUE(program) << "pavrelle did not start";
    const xcb_window_t icon = embeddedIcon(program->pid());
    ASSERT_NE(icon, XCB_WINDOW_NONE);
    ASSERT_TRUE(program->waitUntilIdle(desktop()));
    int dimmed = -1;
    EXPECT_TRUE(desktop().waitUntil([&] { return (dimmed = contrast(icon)) > 0 && dimmed < shown * 6 / 10; }))
        << "the mark is dimmed while the taps failed: contrast " << dimmed << " against " << shown;
}

TEST_F(StatusIconDesktopTest, TheTrayMenusLoginItemAndRestartWorkAndTheRestartLeavesOneProgramHoldingTheKeys)
{
    ASSERT_TRUE(startTray()) << "trayer did not start";
    auto program = RunningProgram::start(desktop());
    ASSERT_TRUE(program) << "pavrelle did not start";
    const xcb_window_t icon = embeddedIcon(program->pid());
    ASSERT_NE(icon, XCB_WINDOW_NONE) << "the program's icon is embedded in the tray";
    ASSERT_TRUE(program->waitUntilIdle(desktop()));

    // The menu ends with the login item, a separator, restart and quit.
    constexpr int loginItem = 3, restart = 2;
    const QString autostart = program->configHome() + QStringLiteral("/autostart/pavrelle.desktop");
    ASSERT_TRUE(openMenu(icon, *program)) << "a click on the icon opens the menu";
    chooseFromTheEnd(loginItem);
    EXPECT_TRUE(desktop().waitUntil([&] { return QFile::exists(autostart); })) << "the login item writes the autostart entry";
    // The menu is built anew at each opening, so the same entry now switches it off.
    ASSERT_TRUE(openMenu(icon, *program));
    chooseFromTheEnd(loginItem);
    EXPECT_TRUE(desktop().waitUntil([&] { return !QFile::exists(autostart); })) << "and removes it again";

    // Restarting leaves exactly one program, the new one, and it holds the keys.
    const pid_t first = program->pid();
    ASSERT_TRUE(openMenu(icon, *program));
    chooseFromTheEnd(restart);
    ASSERT_TRUE(program->followRelaunch(VirtualDesktop::kWait)) << "the first process ends with 0 once its successor runs";
    EXPECT_NE(program->pid(), first);
    EXPECT_EQ(program->processesOfItsHome(), QList<pid_t>{program->pid()}) << "one program runs";
    const auto front = KeyReceiver::create(desktop());
    ASSERT_TRUE(front);
    EXPECT_TRUE(program->openSwitcher(desktop(), *front)) << "the new program takes Super+Tab";
    desktop().release(x(kCommand));
}

TEST_F(StatusIconDesktopTest, TheTrayMenusGrantItemOpensTheFolderPanelOnTheBrowsersFolderAndKeepsItWhenConfirmed)
{
    // The test desktop has Chromium installed; its data folder is where a run of it leaves it.
    ASSERT_TRUE(QFile::exists(QStringLiteral("/usr/share/applications/chromium.desktop")));
    ASSERT_TRUE(startTray()) << "trayer did not start";
    auto program = RunningProgram::start(desktop());
    ASSERT_TRUE(program) << "pavrelle did not start";
    const QString data = program->configHome() + QStringLiteral("/chromium");
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/Default")));
    const xcb_window_t icon = embeddedIcon(program->pid());
    ASSERT_NE(icon, XCB_WINDOW_NONE);
    ASSERT_TRUE(program->waitUntilIdle(desktop()));

    // The site-icon submenu is the sixth entry that can be chosen from the top; its first entry
    // lists the installed browsers.
    constexpr int siteIcons = 6;
    ASSERT_TRUE(openMenu(icon, *program));
    for (int step = 0; step < siteIcons; ++step)
        type(kDown);
    type(kRight);
    type(kRight);
    type(kReturn);
    const auto panel = desktop().waitForClient([&](const ClientInfo& client) {
        return client.pid == program->pid() && client.title && client.title->contains(QStringLiteral("Chromium"));
    });
    ASSERT_TRUE(panel) << "the folder panel names the browser";

    // Return confirms the folder the panel opened on; a press before the panel has the
    // keyboard is lost, so it is made again until the grant is there.
    const auto granted = [&] {
        const std::optional<QVariantMap> grants =
            platform::SettingsStore(program->settingsFile()).dictionaryValue(QStringLiteral("PavrelleBrowserFolderBookmarks"));
        return grants ? grants->value(QStringLiteral("chromium")).toString() : QString();
    };
    const Deadline deadline(VirtualDesktop::kWait);
    while (granted().isEmpty() && !deadline.passed()) {
        type(kReturn);
        desktop().waitUntil([&] { return !granted().isEmpty(); }, kClickRetry);
    }
    EXPECT_EQ(granted(), data) << program->errorOutput().toStdString();
    EXPECT_TRUE(desktop().waitUntil([&] {
        const QList<ClientInfo> clients = desktop().clients();
        return std::none_of(clients.cbegin(), clients.cend(),
                            [&](const ClientInfo& client) { return client.window == panel->window; });
    })) << "the panel closes";
    EXPECT_TRUE(program->errorOutput().contains(QStringLiteral("folder access granted for chromium")));
}
