#include "desktop/support/KeyDesktopTest.h"

#include "support/PresentationTest.h"

#include "platform/x11/ClientReader.h"
#include "platform/x11/WindowRequests.h"
#include "platform/x11/X11PanelFocus.h"
#include "presentation/SwitcherGridView.h"
#include "presentation/SwitcherPanel.h"
#include "presentation/SwitcherSearchField.h"
#include "presentation/SwitcherWindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xtest.h>

using platform::x11::Connection;
using platform::x11::XReply;

namespace {

// This test program's toolkit draws offscreen; the panel needs one that draws on the
// test's X server, so it runs in a second process of the same program.
constexpr char kPanelProcess[] = "PAVRELLE_PANEL_PROCESS";
constexpr char kPanelProcessFilter[] = "--gtest_filter=PanelProcess.*";
// A window the panel's process activates before its search ends, as choosing a search
// result does.
constexpr char kSwitchTo[] = "PAVRELLE_PANEL_SWITCH_TO";
// Where that process writes what it saw, for the test to read.
constexpr char kReportProperty[] = "_PAVRELLE_PANEL_REPORT";
// X key codes of the US layout's a, b and c.
constexpr uint8_t kKeyA = 38;
constexpr uint8_t kKeyB = 56;
constexpr uint8_t kKeyC = 54;
const QString kTyped = QStringLiteral("ab");

xcb_window_t inputFocus(Connection& c)
{
    XReply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c.xcb(), xcb_get_input_focus(c.xcb()), nullptr));
    return reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
}

QByteArray readReport(Connection& c)
{
    XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c.xcb(), xcb_get_property(c.xcb(), 0, c.root(), c.atom(kReportProperty), XCB_ATOM_STRING, 0, 1024), nullptr));
    if (!reply)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

void tap(Connection& c, uint8_t keycode)
{
    xcb_test_fake_input(c.xcb(), XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(c.xcb(), XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    c.flush();
}

// The toolkit's requests so far have reached the server.
void syncToolkit()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    XReply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// What places the panel above every window on every desktop and out of task bars:
// the server maps it on its own (override-redirect) on top of the stack, and the window
// manager never lists it.
QStringList placementFaults(Connection& c, xcb_window_t panel)
{
    QStringList faults;
    XReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c.xcb(), xcb_get_window_attributes(c.xcb(), panel), nullptr));
    if (!attributes || !attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        faults << QStringLiteral("not shown on its own");
    if (platform::x11::ClientReader(c).clientList().value.value_or(QList<xcb_window_t>{}).contains(panel))
        faults << QStringLiteral("listed as a client");
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c.xcb(), xcb_query_tree(c.xcb(), c.root()), nullptr));
    const xcb_window_t* children = tree ? xcb_query_tree_children(tree.get()) : nullptr;
    const int count = tree ? xcb_query_tree_children_length(tree.get()) : 0;
    if (count == 0 || children[count - 1] != panel)
        faults << QStringLiteral("not on top");
    return faults;
}

} // namespace

// The panel's side, in the second process: it shows the panel, searches, types and
// reports. Skipped when the test program runs on its own.
class PanelProcess : public PresentationTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty(kPanelProcess))
            GTEST_SKIP() << "runs only in the panel process of PanelFocusDesktopTest";
        platform::PanelFocus::install(&focus_);
    }
    void TearDown() override { platform::PanelFocus::install(nullptr); }

    platform::x11::X11PanelFocus focus_;
};

TEST_F(PanelProcess, SearchesOnTheTestDesktop)
{
    auto c = Connection::open();
    ASSERT_TRUE(c);
    SwitcherPanel panel(false);
    DisplayItem item;
    item.label = QStringLiteral("Item");
    panel.present({item}, 0, std::nullopt, true);
    syncToolkit();
    const auto window = xcb_window_t(panel.window()->winId());
    QStringList report = placementFaults(*c, window);
    if (inputFocus(*c) == window)
        report << QStringLiteral("showing took the focus");

    SwitcherSearchField* field = panel.gridView->searchField;
    field->show();
    ASSERT_TRUE(panel.focusSearch(nullptr, {}));
    if (inputFocus(*c) != window)
        report << QStringLiteral("searching without the focus");
    QEventLoop loop;
    QObject::connect(field, &SwitcherSearchField::textChanged, &loop, [&] {
        if (field->text() == kTyped)
            loop.quit();
    });
    QTimer::singleShot(int(VirtualDesktop::kWait * 1000), &loop, &QEventLoop::quit);
    tap(*c, kKeyA);
    tap(*c, kKeyB);
    loop.exec();
    report << QStringLiteral("typed %1").arg(field->text());

    if (const uint32_t target = qEnvironmentVariableIntValue(kSwitchTo))
        platform::x11::WindowRequests(*c).activate(target);
    panel.clearSearchField();
    panel.dismiss();
    syncToolkit();
    const QByteArray text = report.join(QStringLiteral("; ")).toUtf8();
    xcb_change_property(c->xcb(), XCB_PROP_MODE_REPLACE, c->root(), c->atom(kReportProperty), XCB_ATOM_STRING, 8,
                        uint32_t(text.size()), text.constData());
    c->sync();
}

class PanelFocusDesktopTest : public KeyDesktopTest {
protected:
    // Runs the panel's process to its end and returns its report.
    std::string searchInPanel(const QHash<QByteArray, QByteArray>& environment = {})
    {
        QHash<QByteArray, QByteArray> all = environment;
        all.insert(kPanelProcess, "1");
        all.insert("QT_QPA_PLATFORM", "xcb");
        auto panel = ChildProcess::start({QCoreApplication::applicationFilePath(), QString::fromLatin1(kPanelProcessFilter)}, all);
        if (!panel || !panel->waitForExit(2 * VirtualDesktop::kWait))
            return "the panel's process did not run to its end";
        return readReport(connection()).toStdString();
    }
};

TEST_F(PanelFocusDesktopTest, KeysTypedWhileSearchingReachTheFieldAndTheFocusReturnsAfterwards)
{
    const xcb_window_t front = inputFocus(connection());
    desktop().waitUntil([&] { return desktop().activeWindow() == front; });
    ASSERT_EQ(desktop().activeWindow(), front);

    EXPECT_EQ(searchInPanel(), "typed ab");

    // The window in front has the keyboard again. The window manager, which saw the
    // focus go to a window it does not manage, marks it active again on its own time.
    EXPECT_EQ(inputFocus(connection()), front);
    EXPECT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == front; }));
    desktop().press(kKeyC);
    desktop().release(kKeyC);
    ASSERT_TRUE(receiver_->waitFor({true, kKeyC, 0}, VirtualDesktop::kWait));
    for (const KeyReceiver::Key& key : receiver_->received())
        EXPECT_EQ(key.keycode, kKeyC) << "a key typed into the search reached the window in front";
}

TEST_F(PanelFocusDesktopTest, AWindowActivatedFromTheSearchKeepsTheFocus)
{
    const xcb_window_t front = inputFocus(connection());
    TestWindow::Spec spec;
    spec.title = QStringLiteral("target");
    auto target = managedWindow(spec);
    ASSERT_TRUE(target);
    // The new window took the focus; the receiver is brought back in front.
    ASSERT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == target->id(); }));
    platform::x11::WindowRequests(connection()).activate(front);
    ASSERT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == front && inputFocus(connection()) == front; }));

    EXPECT_EQ(searchInPanel({{kSwitchTo, QByteArray::number(target->id())}}), "typed ab");
    EXPECT_TRUE(desktop().waitUntil(
        [&] { return desktop().activeWindow() == target->id() && inputFocus(connection()) == target->id(); }));
}
