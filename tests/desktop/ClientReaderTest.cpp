/*
 * Runs ClientReader against live X clients and checks its answers against what each test set up.
 * Windows come either from launched programs or from managedWindow, and the reader works over the
 * fixture's connection. The window manager acts on its own time, so tests wait for the state they
 * rely on before reading it. Single reads return a status along with a value, which lets a
 * vanished window be told from an unset property, while describe gathers many facts into one
 * ClientInfo.
 */
#include "desktop/support/DesktopTest.h"

#include "platform/x11/ClientReader.h"

using namespace platform::x11;

class ClientReaderTest : public DesktopTest {};

TEST_F(ClientReaderTest, ReadsARealClientAsTheWindowManagerSeesIt)
{
    auto clock = desktop().launch({"xclock"});
    ASSERT_TRUE(clock);
    auto found = desktop().waitForClientNamed("xclock");
    ASSERT_TRUE(found);

    ClientReader reader(connection());
    // Calling value(0) on an empty result gives a default ClientInfo, so a missing answer fails
    // the checks below instead of indexing out of range.
    const ClientInfo info = reader.describe({found->window}).value(0);
    EXPECT_TRUE(info.exists);
    EXPECT_EQ(info.pid, clock->pid());
    EXPECT_EQ(info.title, QStringLiteral("xclock"));
    // A client that declares no window type reads as none and must still count as standard.
    EXPECT_EQ(info.type, WindowType::none);
    EXPECT_TRUE(info.isStandard());
    EXPECT_EQ(info.desktop, 0u);
    EXPECT_TRUE(info.allowed.close);
    EXPECT_TRUE(info.allowed.minimize);
    EXPECT_TRUE(info.viewable);
    EXPECT_FALSE(info.state.hidden);
    // An assertion, because the next line dereferences the optional.
    ASSERT_TRUE(info.wmClass);
    EXPECT_EQ(info.wmClass->className, QStringLiteral("XClock"));
    // The single reads must agree with describe for the same window.
    EXPECT_EQ(reader.title(found->window).value, info.title);
    EXPECT_EQ(reader.pid(found->window).value, info.pid);
}

TEST_F(ClientReaderTest, StandardWindowsAreNormalOrUntypedWithoutAnOwner)
{
    // Stays in scope for the whole loop, so the transient case names an owner that exists.
    auto owner = managedWindow({.title = "owner"});
    ASSERT_TRUE(owner);
    struct Case {
        const char* name;
        TestWindow::Spec spec;
        bool standard;
    };
    // The two untyped rows differ in substance only by transientFor, so together they show that an
    // owner alone makes a window non-standard.
    const Case cases[] = {
        {"normal", {.title = "normal", .type = "_NET_WM_WINDOW_TYPE_NORMAL"}, true},
        {"untyped", {.title = "untyped"}, true},
        {"dialog", {.title = "dialog", .type = "_NET_WM_WINDOW_TYPE_DIALOG"}, false},
        {"utility", {.title = "utility", .type = "_NET_WM_WINDOW_TYPE_UTILITY"}, false},
        {"untyped transient", {.title = "transient", .transientFor = owner->id()}, false},
    };
    ClientReader reader(connection());
    for (const Case& c : cases) {
        auto window = managedWindow(c.spec);
        ASSERT_TRUE(window) << c.name;
        const ClientInfo info = reader.describe({window->id()}).value(0);
        EXPECT_EQ(info.isStandard(), c.standard) << c.name;
    }
}

TEST_F(ClientReaderTest, TitleIsTheUtf8NameElseTheLegacyName)
{
    // The two names differ, so the result shows which one was preferred.
    auto both = managedWindow({.title = QStringLiteral("日本語 ✓"), .legacyTitle = QStringLiteral("plain")});
    // An accented letter exposes a wrong decoding of the legacy name; plain ASCII reads the same
    // in Latin-1 and UTF-8.
    auto legacy = managedWindow({.legacyTitle = QStringLiteral("caf\u00e9")});
    ASSERT_TRUE(both && legacy);
    ClientReader reader(connection());
    EXPECT_EQ(reader.title(both->id()).value, QStringLiteral("日本語 ✓"));
    EXPECT_EQ(reader.title(legacy->id()).value, QStringLiteral("caf\u00e9"));
}

TEST_F(ClientReaderTest, AGoneWindowReadsAsBadWindow)
{
    auto window = managedWindow({.title = "short-lived"});
    ASSERT_TRUE(window);
    // Copied first, since the id is still needed after the window is destroyed.
    const xcb_window_t id = window->id();
    window->destroy();
    // Reading waits until no listed client carries the id; an earlier read could still find the
    // window.
    ASSERT_TRUE(desktop().waitUntil([&] {
        for (const auto& c : desktop().clients()) {
            if (c.window == id)
                return false;
        }
        return true;
    }));

    ClientReader reader(connection());
    EXPECT_EQ(reader.title(id).status, XStatus::badWindow);
    EXPECT_EQ(reader.frame(id).status, XStatus::badWindow);
    // Where the single reads give a status, describe reports a gone window through exists.
    EXPECT_FALSE(reader.describe({id}).value(0).exists);
}

TEST_F(ClientReaderTest, AMissingPropertyIsNoValueNotAFailure)
{
    // The spec sets neither an owner nor an opacity. The window itself exists, so the reads must
    // give noValue rather than badWindow.
    auto window = managedWindow({.title = "plain"});
    ASSERT_TRUE(window);
    ClientReader reader(connection());
    EXPECT_EQ(reader.transientFor(window->id()).status, XStatus::noValue);
    EXPECT_EQ(reader.opacity(window->id()).status, XStatus::noValue);
}

TEST_F(ClientReaderTest, FrameIsInScreenCoordinatesWithTheDecorations)
{
    auto window = managedWindow({.title = "placed", .position = QPoint(100, 120), .size = QSize(300, 200)});
    ASSERT_TRUE(window);
    ClientReader reader(connection());
    // Polls until the frame can be read, which the dereference at the end of the test also depends
    // on.
    ASSERT_TRUE(desktop().waitUntil([&] { return reader.frame(window->id()).ok(); }));
    // left, right, top, bottom decoration widths, as the window manager publishes them
    xcb_get_property_cookie_t cookie = xcb_get_property(connection().xcb(), 0, window->id(),
                                                        connection().ewmh()->_NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 0, 4);
    XReply<xcb_get_property_reply_t> extents(xcb_get_property_reply(connection().xcb(), cookie, nullptr));
    // Four 32-bit values make 16 bytes; a shorter property would leave e[3] past its end.
    ASSERT_TRUE(extents && xcb_get_property_value_length(extents.get()) == 16);
    const auto* e = static_cast<const uint32_t*>(xcb_get_property_value(extents.get()));
    const int height = 200 + int(e[2] + e[3]);
    // The expected y is measured up from the bottom of a screen taken as 800 high, whereas the
    // requested 120 runs down from the top. With extents 1, 1, 20, 4 the height is 200 + 24 = 224,
    // y is 800 - 120 - 224 = 456 and the width is 302. The requested position is therefore the
    // corner of the decorated frame, not of the content.
    const QRectF expected(100, 800 - 120 - height, 300 + e[0] + e[1], height);
    EXPECT_EQ(*reader.frame(window->id()).value, expected);
}

TEST_F(ClientReaderTest, IconIsTheClosestSizeAndOpacityAFraction)
{
    // Each icon is its width, its height and then one ARGB value per pixel, and icons follow one
    // another directly: 2 + 4 values for the red one, then 2 + 16 for the green.
    QList<uint32_t> icon{2, 2, 0xffff0000, 0xffff0000, 0xffff0000, 0xffff0000};
    icon.append({4, 4});
    for (int i = 0; i < 16; ++i)
        icon.append(0x8000ff00);
    auto window = managedWindow({.title = "iconic", .icon = icon, .opacity = 0.5});
    ASSERT_TRUE(window);
    ClientReader reader(connection());
    // Size 3 is one away from both 2 and 4, and the larger icon is expected.
    const QImage large = *reader.icon(window->id(), 3).value;
    EXPECT_EQ(large.size(), QSize(4, 4));
    // Half-transparent green has to read back with its full green value, not one scaled down by
    // the alpha.
    EXPECT_EQ(large.pixel(1, 1), 0x8000ff00u);
    EXPECT_EQ(reader.icon(window->id(), 2).value->size(), QSize(2, 2));
    // Opacity is kept as a 32-bit integer, in which one half has no exact form, hence the
    // tolerance.
    EXPECT_NEAR(*reader.opacity(window->id()).value, 0.5, 1e-6);
}

TEST_F(ClientReaderTest, StackingListEndsWithTheActiveWindow)
{
    auto first = managedWindow({.title = "first"});
    auto second = managedWindow({.title = "second"});
    ASSERT_TRUE(first && second);
    // Once the second window is active the stacking has settled, and the order below can be
    // compared.
    ASSERT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == second->id(); }));
    ClientReader reader(connection());
    const QList<xcb_window_t> stacking = *reader.clientListStacking().value;
    ASSERT_EQ(stacking.size(), 2);
    // The list runs from the bottom of the stack to the top.
    EXPECT_EQ(stacking.last(), second->id());
    EXPECT_EQ(reader.activeWindow().value, second->id());
    // Desktops count from zero, so the current one is 0 of 2.
    EXPECT_EQ(reader.currentDesktop().value, 0u);
    EXPECT_EQ(reader.numberOfDesktops().value, 2u);
}

TEST_F(ClientReaderTest, AClientWithoutAPidPropertyIsKnownByTheServer)
{
    auto eyes = desktop().launch({"xeyes"});
    ASSERT_TRUE(eyes);
    auto found = desktop().waitForClientNamed("xeyes");
    ASSERT_TRUE(found);
    ClientReader reader(connection());
    // With no pid property to read, the process has to be learned from the X server; the single
    // read and describe must both manage it.
    EXPECT_EQ(reader.pid(found->window).value, eyes->pid());
    EXPECT_EQ(reader.describe({found->window}).value(0).pid, eyes->pid());
}

TEST_F(ClientReaderTest, WindowsOfAProcessAreOnlyItsOwnInTheOrderAsked)
{
    auto eyes = desktop().launch({"xeyes"});
    ASSERT_TRUE(eyes);
    ASSERT_TRUE(desktop().waitForClientNamed("xeyes"));
    const uint32_t self = uint32_t(getpid());
    auto first = managedWindow({.title = "first", .pid = self});
    // Only a differing number is needed here. Created between the two matching windows, it would
    // show up in the middle of the list if the filter let it through.
    auto other = managedWindow({.title = "another process's", .pid = self + 1});
    auto second = managedWindow({.title = "second", .pid = self});
    ASSERT_TRUE(first && other && second);
    ASSERT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == second->id(); }));

    ClientReader reader(connection());
    // Reduces the windows to their ids, so one comparison covers both which windows came back and
    // their order.
    const auto ids = [](const QList<ClientInfo>& windows) {
        QList<xcb_window_t> result;
        for (const ClientInfo& w : windows)
            result.append(w.window);
        return result;
    };
    // Mapped order is oldest first, giving first then second; front to back gives the reverse, as
    // second was activated last.
    EXPECT_EQ(ids(reader.windowsOf(pid_t(self), ClientReader::Order::mapped)), (QList<xcb_window_t>{first->id(), second->id()}));
    EXPECT_EQ(ids(reader.windowsOf(pid_t(self), ClientReader::Order::frontToBack)), (QList<xcb_window_t>{second->id(), first->id()}));
    // A client without a pid property is still found as its process's.
    const QList<ClientInfo> eyesWindows = reader.windowsOf(eyes->pid(), ClientReader::Order::mapped);
    ASSERT_EQ(eyesWindows.size(), 1);
    EXPECT_EQ(eyesWindows.first().title, QStringLiteral("xeyes"));
}
