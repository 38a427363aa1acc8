#include "ShellTest.h"

#include "support/SimKeyboard.h"

namespace {

using Action = HotkeyTap::Action;
using Kind = Action::Kind;

class KeyActionRoutingTest : public ShellTest {
protected:
    KeyActionRoutingTest()
    {
        launchDelegate();
        settle();
    }

    // Delivers the action through the handler the delegate installed on the taps.
    QStringList route(const Action& action)
    {
        controllerCalls().clear();
        hotkeyTap().handler(action);
        return controllerCalls();
    }
};

} // namespace

TEST_F(KeyActionRoutingTest, EachActionReachesItsControllerOperation)
{
    platform::KeyEvent f;
    f.key = 3;
    const QList<std::pair<Action, QStringList>> table{
        {Action::tab(true, true, 7), {"tab backward=1 verifyModifier=1 repeats=1 session=7"}},
        {Action::tab(false, false, 8), {"tab backward=0 verifyModifier=1 repeats=0 session=8"}},
        {Action::search(f), {"beginSearch 3"}},
        {Action::search(std::nullopt), {"beginSearch none"}},
        {Action::mouseDown(QPointF(12, 34)), {"cancelIfOutsidePanels 12,34"}},
        {Action::move(-1), {"moveHorizontal -1", "repeatArrow"}},
        {Action::moveRow(1), {"stepRow 1 wraps=0", "repeatArrow"}},
        {Action(Kind::tabUp), {"stopRepeat"}},
        {Action(Kind::spaceRow), {"stepRow 1 wraps=1", "repeatArrow"}},
        {Action(Kind::release), {"commit"}},
        {Action(Kind::open), {"openSelected"}},
        {Action(Kind::back), {"goBack"}},
        {Action(Kind::cancel), {"cancel"}},
        {Action(Kind::closeWindow), {"closeSelected"}},
        {Action(Kind::minimizeWindow), {"minimizeSelected"}},
        {Action(Kind::hideApp), {"hideSelectedApp"}},
        {Action(Kind::quitApp), {"quitSelectedApp"}},
        {Action(Kind::newTab), {"newTabSelected"}},
        {Action(Kind::pin), {"togglePinSelectedApp"}},
        {Action(Kind::arrowUp), {"stopArrowRepeat"}},
    };
    for (const auto& [action, expected] : table)
        EXPECT_EQ(route(action), expected) << "action kind " << int(action.kind);
}

TEST_F(KeyActionRoutingTest, ARepeatedStepDoesTheSameStepAgain)
{
    const QList<std::pair<Action, QString>> table{
        {Action::move(-1), "moveHorizontal -1"},
        {Action::moveRow(-1), "stepRow -1 wraps=0"},
        {Action(Kind::spaceRow), "stepRow 1 wraps=1"},
    };
    for (const auto& [action, step] : table) {
        route(action);
        controllerCalls().clear();
        controller().arrowRepeat();
        controller().arrowRepeat();
        EXPECT_EQ(controllerCalls(), QStringList({step, step}));
    }
}

TEST_F(KeyActionRoutingTest, NothingHappensOnceTheDelegateIsGone)
{
    route(Action::move(1));
    const auto repeat = controller().arrowRepeat;
    auto handler = hotkeyTap().handler;
    destroyDelegate();

    controllerCalls().clear();
    handler(Action(Kind::release));
    repeat();
    EXPECT_TRUE(controllerCalls().isEmpty());
}

TEST_F(KeyActionRoutingTest, KeysTypedOnTheTapsReachTheSwitcherInOrder)
{
    controllerCalls().clear();
    SimKeyboard keyboard(taps());
    keyboard.hold(platform::ModifierFlag::command);
    keyboard.press(HotkeyTap::Key::tab);
    keyboard.release(HotkeyTap::Key::tab);
    keyboard.press(HotkeyTap::Key::tab);
    keyboard.release(HotkeyTap::Key::tab);
    keyboard.lift(platform::ModifierFlag::command);
    settle();

    EXPECT_EQ(controllerCalls(), (QStringList{"tab backward=0 verifyModifier=1 repeats=1 session=1", "stopRepeat",
                                              "tab backward=0 verifyModifier=1 repeats=1 session=1", "stopRepeat",
                                              "commit"}));
}
