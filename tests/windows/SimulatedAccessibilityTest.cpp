// The simulated desktop keeps the platform's promises that the window model relies on.

#include "support/SimDesktopTest.h"

using platform::AXError;
using platform::Element;

namespace {

constexpr pid_t editor = 501;

// Runs against one editor process. Observer callbacks are collected in heard, so a test can check
// which thread delivered them as well as what arrived.
class SimulatedAccessibilityTest : public SimDesktopTest {
protected:
    SimulatedAccessibilityTest() : app(launch(editor, "com.example.Editor")) {}

    struct Heard {
        QString label;
        QString notification;
        std::optional<uint64_t> refcon;
    };

    // Creates an observer for the editor and hands its ownership to the caller. The callback
    // captures this fixture, so the observer must not outlive it; the tests keep it in a local
    // variable. Each callback also expects window 1 as its element, so tests using it should cause
    // notifications for no other window.
    std::unique_ptr<platform::AXObserver> observe()
    {
        auto creation = desktop().createObserver(editor, [this](const Element& element, const QString& name,
                                                                 std::optional<uint64_t> refcon) {
            heard.append({dispatcher().currentLabel(), name, refcon});
            EXPECT_EQ(element, desktop().window(1));
        });
        EXPECT_EQ(creation.error, AXError::success);
        return std::move(creation.observer);
    }

    Element app;
    QList<Heard> heard;
};

} // namespace

TEST_F(SimulatedAccessibilityTest, NotificationsArriveOnTheScheduledThreadOnlyWhileScheduled)
{
    // Registration works before scheduling, but what happens in between is not delivered. It is
    // not made up for later either: after scheduling, the title change is the only thing heard.
    auto observer = observe();
    EXPECT_EQ(observer->add(app, "AXWindowCreated", std::nullopt), AXError::success);
    EXPECT_EQ(observer->add(app, "AXWindowCreated", std::nullopt), AXError::notificationAlreadyRegistered);
    desktop().openWindow(editor, 1);
    settle();
    EXPECT_TRUE(heard.isEmpty()) << "not scheduled yet";

    auto thread = dispatcher().thread("Observer", platform::Qos::userInitiated);
    observer->schedule(thread);
    // The refcon given here must come back unchanged in the callback; it is what lets a receiver
    // recognise the registration.
    EXPECT_EQ(observer->add(desktop().window(1), "AXTitleChanged", 1), AXError::success);
    desktop().setTitle(1, "New");
    settle();
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].label, "Observer");
    EXPECT_EQ(heard[0].notification, "AXTitleChanged");
    EXPECT_EQ(heard[0].refcon, 1u);

    // The registration itself is not removed, so the silence after this comes from unscheduling
    // alone.
    observer->unschedule();
    desktop().setTitle(1, "Newer");
    settle();
    EXPECT_EQ(heard.size(), 1);
}

TEST_F(SimulatedAccessibilityTest, ADeadElementRefusesEverything)
{
    // The element is taken while the window is open and kept past its closing. Each operation on
    // it must then report invalidUIElement, and the window number must be missing instead of
    // stale.
    Element window = desktop().openWindow(editor, 1, {}, false);
    auto observer = observe();
    desktop().closeWindow(1, false);
    EXPECT_EQ(observer->add(window, "AXTitleChanged", 1), AXError::invalidUIElement);
    EXPECT_EQ(desktop().copy(window, "AXTitle").error, AXError::invalidUIElement);
    EXPECT_EQ(desktop().set(window, "AXMain", true), AXError::invalidUIElement);
    EXPECT_EQ(desktop().perform(window, "AXRaise"), AXError::invalidUIElement);
    EXPECT_EQ(desktop().windowNumber(window), std::nullopt);
}

TEST_F(SimulatedAccessibilityTest, RemoteTokensNameElementsByProcessAndNumber)
{
    // The window lies on another space, and its token must find it all the same.
    platform::sim::SimWindowOptions elsewhere;
    elsewhere.space = 2;
    desktop().openWindow(editor, 1, elsewhere, false);
    auto construct = desktop().remoteTokenConstructor();
    ASSERT_TRUE(construct);
    platform::RemoteToken token{};
    // The header contains the editor's pid, so changing that constant means changing these bytes
    // too.
    const uint8_t header[12] = {0xF5, 0x01, 0, 0, 0, 0, 0, 0, 0x6F, 0x63, 0x6F, 0x63}; // pid 501, 0, "coco"
    std::copy(std::begin(header), std::end(header), token.begin());
    // The element number follows the 12 header bytes; the rest of the token stays zero from its
    // initialisation.
    token[12] = platform::sim::SimDesktop::firstWindowElementNumber;
    EXPECT_EQ(construct(token), desktop().window(1));
    // Damages the constant part while pid and element number stay right, so the refusal can only
    // come from the constant.
    token[8] = 0;
    EXPECT_EQ(construct(token), std::nullopt) << "a token without the constant names nothing";
}
