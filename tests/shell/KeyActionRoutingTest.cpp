#include "ShellTest.h"

#include "support/SimKeyboard.h"

#include <QRegularExpression>

#include <functional>

namespace {

using Action = HotkeyTap::Action;
using Kind = Action::Kind;
using platform::sim::SimDesktop;

// The held-key repeat of these tests: first step after half a second, then ten a second.
constexpr platform::KeyRepeatRate keyRepeat{0.5, 0.1};
constexpr pid_t front = 100;
const QString chrome = QStringLiteral("com.google.Chrome");

// Three applications with three windows each, the first in front. A switching
// session over them opens on the browser, with its three windows as the list.
class KeyActionRoutingTest : public ShellTest {
protected:
    KeyActionRoutingTest()
    {
        taps().setKeyRepeat(keyRepeat);
        settings().setBool(SwitcherController::showsPlaceHistoryKey, false);
        // Opened last to first: the newest window lies on top.
        const QList<std::pair<pid_t, QString>> apps{{300, "com.example.Viewer"}, {200, chrome}, {front, "com.example.Editor"}};
        for (const auto& [pid, bundleID] : apps) {
            launch(pid, bundleID);
            for (uint32_t n = 0; n < 3; ++n)
                desktop().openWindow(pid, uint32_t(pid) / 10 + n, {.title = QStringLiteral("window %1").arg(n)});
        }
        desktop().setFrontmost(front, false);
        desktop().focus(10, false);
        launchDelegate();
        settle();
    }

    // Delivers the action through the handler the delegate installed on the taps.
    void route(const Action& action)
    {
        hotkeyTap().handler(action);
        settle();
    }
    // Command-Tab typed on the keyboard, Command kept down.
    void openSession()
    {
        keyboard.hold(platform::ModifierFlag::command);
        keyboard.press(HotkeyTap::Key::tab);
        keyboard.release(HotkeyTap::Key::tab);
        settle();
        ASSERT_TRUE(controller().isActive());
        ASSERT_EQ(controller().selected(), 1);
        ASSERT_TRUE(controller().peekSession());
        ASSERT_EQ(controller().peekSession()->size(), 3u);
    }

    SimKeyboard keyboard{taps()};
};

using Prepare = std::function<void(SwitcherController&)>;
using Check = std::function<bool(SwitcherController&, SimDesktop&, const WindowItem& selected)>;

struct RoutingCase {
    const char* name;
    Action action;
    Prepare prepare; // runs on the open session before the action
    Check done;      // whether the action had its effect
};

const Prepare nothing = [](SwitcherController&) {};
const Prepare onTheLastRow = [](SwitcherController& c) { c.stepRow(2, false); };
const Prepare searching = [](SwitcherController& c) { c.beginSearch(std::nullopt); };
platform::KeyEvent letter()
{
    platform::KeyEvent press;
    press.key = 17;
    press.charactersIgnoringModifiers = QStringLiteral("t");
    return press;
}
const Check closedUnraised = [](SwitcherController& c, SimDesktop& d, const WindowItem&) {
    return !c.isActive() && d.frontmostPid() == front;
};
const Check raised = [](SwitcherController& c, SimDesktop& d, const WindowItem& s) {
    return !c.isActive() && d.frontmostPid() == s.pid;
};
Check tileAt(int index)
{
    return [index](SwitcherController& c, SimDesktop&, const WindowItem&) { return c.selected() == index; };
}
Check rowAt(int index)
{
    return [index](SwitcherController& c, SimDesktop&, const WindowItem&) { return c.peekSelected() == index; };
}

void PrintTo(const RoutingCase& c, std::ostream* out) { *out << c.name; }

class KeyActionRoutingTable : public KeyActionRoutingTest, public ::testing::WithParamInterface<RoutingCase> {};

} // namespace

TEST_P(KeyActionRoutingTable, TheActionReachesItsControllerOperation)
{
    const RoutingCase& c = GetParam();
    openSession();
    c.prepare(controller());
    const std::optional<WindowItem> selected = controller().selectedItem();
    ASSERT_TRUE(selected);
    ASSERT_EQ(selected->bundleID, chrome);

    route(c.action);

    EXPECT_TRUE(c.done(controller(), desktop(), *selected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyActionRoutingTable,
    ::testing::Values(
        RoutingCase{"tab forward", Action::tab(false, false, 1), nothing, tileAt(2)},
        RoutingCase{"tab backward", Action::tab(true, false, 1), nothing, tileAt(0)},
        RoutingCase{"search", Action::search(std::nullopt), nothing,
                    [](SwitcherController& c, SimDesktop&, const WindowItem&) { return c.searchQuery().has_value(); }},
        RoutingCase{"typed into the search", Action::typeInSearch(letter()), searching,
                    [](SwitcherController& c, SimDesktop&, const WindowItem&) { return c.searchQuery() == u"t"; }},
        RoutingCase{"click outside the panels", Action::mouseDown(QPointF(-5000, -5000)), nothing, closedUnraised},
        RoutingCase{"move left", Action::move(-1), nothing, tileAt(0)},
        RoutingCase{"row down", Action::moveRow(1), nothing, rowAt(1)},
        RoutingCase{"row down on the last row stays", Action::moveRow(1), onTheLastRow, rowAt(2)},
        RoutingCase{"space on the last row wraps", Action(Kind::spaceRow), onTheLastRow, rowAt(0)},
        RoutingCase{"release", Action(Kind::release), nothing, raised},
        RoutingCase{"open", Action(Kind::open), nothing, raised},
        RoutingCase{"back", Action(Kind::back), onTheLastRow, rowAt(0)},
        RoutingCase{"cancel", Action(Kind::cancel), nothing, closedUnraised},
        RoutingCase{"close window", Action(Kind::closeWindow), nothing,
                    [](SwitcherController&, SimDesktop& d, const WindowItem& s) { return !d.isOpen(s.id); }},
        RoutingCase{"minimize window", Action(Kind::minimizeWindow), nothing,
                    [](SwitcherController&, SimDesktop& d, const WindowItem& s) { return d.isMinimized(s.id); }},
        RoutingCase{"hide application", Action(Kind::hideApp), nothing,
                    [](SwitcherController&, SimDesktop& d, const WindowItem& s) {
                        return d.runningApplication(s.pid)->hidden;
                    }},
        RoutingCase{"quit application asks first", Action(Kind::quitApp), nothing,
                    [](SwitcherController& c, SimDesktop&, const WindowItem&) { return c.pendingQuit().has_value(); }},
        // A new-tab request drops a pending quit; the program's browser actions then find no new tab.
        RoutingCase{"new tab", Action(Kind::newTab), [](SwitcherController& c) { c.quitSelectedApp(); },
                    [](SwitcherController& c, SimDesktop&, const WindowItem&) {
                        return c.isActive() && !c.pendingQuit() && !c.newTabInFlight();
                    }},
        RoutingCase{"pin", Action(Kind::pin), nothing,
                    [](SwitcherController& c, SimDesktop&, const WindowItem&) { return c.pinnedApps() == QStringList{chrome}; }}),
    [](const auto& info) { return QString(info.param.name).remove(QRegularExpression("[^A-Za-z]")).toStdString(); });

namespace {

struct RepeatCase {
    const char* name;
    Action action;
    bool onTiles; // else on the list rows
    QList<int> positions; // at once, after the repeat delay, after one more interval
};

void PrintTo(const RepeatCase& c, std::ostream* out) { *out << c.name; }

class ArrowRepeatTest : public KeyActionRoutingTest, public ::testing::WithParamInterface<RepeatCase> {
protected:
    // Opens a session, then the case's key goes down and its action arrives.
    void holdTheKey()
    {
        openSession();
        taps().setKeyDown(*GetParam().action.heldKey(), true);
        route(GetParam().action);
    }
    int position() { return GetParam().onTiles ? controller().selected() : controller().peekSelected(); }
};

} // namespace

TEST_P(ArrowRepeatTest, AHeldArrowRepeatsItsStepUntilItsKeyComesUp)
{
    const RepeatCase& c = GetParam();
    holdTheKey();
    EXPECT_EQ(position(), c.positions[0]);
    advance(keyRepeat.delay);
    EXPECT_EQ(position(), c.positions[1]);
    advance(keyRepeat.interval);
    EXPECT_EQ(position(), c.positions[2]);

    route(Action(Kind::arrowUp));
    const int stopped = position();
    advance(1.0);
    EXPECT_EQ(position(), stopped);
}

// The key-up can be lost (the keyboard went elsewhere meanwhile): the repeat ends all the
// same once the key no longer reads as down.
TEST_P(ArrowRepeatTest, TheRepeatEndsOnceItsKeyIsUpThoughItsKeyUpWasLost)
{
    const RepeatCase& c = GetParam();
    holdTheKey();
    advance(keyRepeat.delay);
    ASSERT_EQ(position(), c.positions[1]);

    taps().setKeyDown(*c.action.heldKey(), false);
    // Step by step: a whole round of steps would come back to where it started.
    for (int i = 1; i <= 3; ++i) {
        advance(keyRepeat.interval);
        EXPECT_EQ(position(), c.positions[1]) << "after " << i << " intervals";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrowRepeatTest,
                         ::testing::Values(RepeatCase{"left", Action::move(-1), true, {0, 2, 1}},
                                           RepeatCase{"rowDown", Action::moveRow(1), false, {1, 2, 2}},
                                           RepeatCase{"space", Action(Kind::spaceRow), false, {1, 2, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyActionRoutingTest, NothingHappensOnceTheDelegateIsGone)
{
    openSession();
    route(Action::move(1));
    auto handler = hotkeyTap().handler;
    destroyDelegate();

    handler(Action(Kind::release));
    advance(1.0);
    EXPECT_EQ(desktop().frontmostPid(), front);
}

TEST_F(KeyActionRoutingTest, HeldTabStepsUntilItsKeyUpAndTheReleaseCommits)
{
    keyboard.hold(platform::ModifierFlag::command);
    keyboard.press(HotkeyTap::Key::tab);
    settle();
    ASSERT_TRUE(controller().isActive());
    EXPECT_EQ(controller().selected(), 1);
    advance(keyRepeat.delay);
    EXPECT_EQ(controller().selected(), 2) << "Tab held down steps on";

    // The key-up as the taps report it, while the key still reads as down.
    route(Action(Kind::tabUp));
    advance(1.0);
    EXPECT_EQ(controller().selected(), 2) << "the key-up stops the steps";

    keyboard.release(HotkeyTap::Key::tab);
    keyboard.lift(platform::ModifierFlag::command);
    settle();
    EXPECT_FALSE(controller().isActive());
    EXPECT_EQ(desktop().frontmostPid(), 300);
}
