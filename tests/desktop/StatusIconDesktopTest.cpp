#include "desktop/support/DesktopTest.h"
#include "desktop/support/RunningProgram.h"
#include "desktopdriver/VirtualKeys.h"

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
