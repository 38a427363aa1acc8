#include "desktop/support/DesktopTest.h"

#include "platform/x11/ClientReader.h"
#include "platform/x11/X11Accessibility.h"

#include <cstring>
#include <unistd.h>

using namespace platform;
using platform::x11::ClientReader;
using platform::x11::X11Accessibility;

class AccessibilityTest : public DesktopTest {
protected:
    X11Accessibility ax;
    const uint32_t self = uint32_t(getpid());

    QString string(const Element& e, const QString& attribute)
    {
        auto read = ax.copy(e, attribute);
        const QString* s = read.value ? std::get_if<QString>(&*read.value) : nullptr;
        return s ? *s : QString();
    }
    std::optional<bool> flag(const Element& e, const QString& attribute)
    {
        auto read = ax.copy(e, attribute);
        const bool* b = read.value ? std::get_if<bool>(&*read.value) : nullptr;
        return b ? std::optional(*b) : std::nullopt;
    }
    QList<uint32_t> windowNumbers(const Element& app)
    {
        QList<uint32_t> numbers;
        auto read = ax.copy(app, "AXWindows");
        if (const auto* list = read.value ? std::get_if<QList<Element>>(&*read.value) : nullptr) {
            for (const Element& e : *list)
                numbers.append(ax.windowNumber(e).value_or(0));
        }
        return numbers;
    }
    RemoteToken token(int32_t pid, uint64_t number)
    {
        RemoteToken t{};
        const uint32_t magic = 0x636f636f;
        std::memcpy(t.data(), &pid, 4);
        std::memcpy(t.data() + 8, &magic, 4);
        std::memcpy(t.data() + 12, &number, 8);
        return t;
    }
};

TEST_F(AccessibilityTest, WindowsOfAnApplicationWithTheirAttributes)
{
    auto away = managedWindow({.title = "elsewhere", .pid = self});
    ASSERT_TRUE(away);
    moveAway(away->id(), 1);
    auto owner = managedWindow({.title = "main window", .pid = self});
    auto dialog = managedWindow({.title = "a dialog", .type = "_NET_WM_WINDOW_TYPE_DIALOG", .pid = self});
    ASSERT_TRUE(owner && dialog);
    ASSERT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == dialog->id(); }));

    const Element app = ax.application(getpid());
    EXPECT_EQ(string(app, "AXRole"), QStringLiteral("AXApplication"));
    const QList<uint32_t> shown = windowNumbers(app);
    EXPECT_TRUE(shown.contains(owner->id()));
    EXPECT_TRUE(shown.contains(dialog->id()));
    EXPECT_FALSE(shown.contains(away->id()));

    auto focused = ax.copy(app, "AXFocusedWindow");
    ASSERT_EQ(focused.error, AXError::success);
    const Element window = std::get<Element>(*focused.value);
    EXPECT_EQ(ax.windowNumber(window), dialog->id());
    EXPECT_EQ(ax.pid(window), pid_t(self));
    EXPECT_EQ(string(window, "AXRole"), QStringLiteral("AXWindow"));
    EXPECT_EQ(string(window, "AXSubrole"), QStringLiteral("AXDialog"));
    EXPECT_EQ(string(window, "AXTitle"), QStringLiteral("a dialog"));
    EXPECT_EQ(flag(window, "AXMain"), true);
    EXPECT_EQ(flag(window, "AXMinimized"), false);
    EXPECT_EQ(ax.copy(window, "AXCloseButton").error, AXError::success);
    EXPECT_EQ(ax.copy(window, "AXNoSuchThing").error, AXError::attributeUnsupported);

    // windows on other desktops are reached through remote tokens, numbered in managed order
    auto construct = ax.remoteTokenConstructor();
    ASSERT_TRUE(construct);
    auto third = construct(token(int32_t(self), 0));
    ASSERT_TRUE(third);
    EXPECT_EQ(ax.windowNumber(*third), away->id());
    EXPECT_EQ(string(*third, "AXSubrole"), QStringLiteral("AXStandardWindow"));
    EXPECT_FALSE(construct(token(int32_t(self), 3)));
}

TEST_F(AccessibilityTest, RaiseMinimizeAndAGoneWindow)
{
    auto first = managedWindow({.title = "first", .pid = self});
    auto second = managedWindow({.title = "second", .pid = self});
    ASSERT_TRUE(first && second);
    auto construct = ax.remoteTokenConstructor();
    const Element window = *construct(token(int32_t(self), 0));
    ASSERT_EQ(ax.windowNumber(window), first->id());

    EXPECT_EQ(ax.perform(window, "AXRaise"), AXError::success);
    EXPECT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == first->id(); }));

    EXPECT_EQ(ax.set(window, "AXMinimized", true), AXError::success);
    EXPECT_TRUE(desktop().waitUntil([&] { return flag(window, "AXMinimized") == true; }));

    first->destroy();
    EXPECT_TRUE(desktop().waitUntil([&] { return ax.copy(window, "AXRole").error == AXError::invalidUIElement; }));
    EXPECT_EQ(ax.perform(window, "AXRaise"), AXError::invalidUIElement);
}

TEST_F(AccessibilityTest, CloseButtonClosesARealClient)
{
    auto clock = desktop().launch({"xclock"});
    ASSERT_TRUE(clock);
    ASSERT_TRUE(desktop().waitForClientNamed("xclock"));
    auto focused = ax.copy(ax.application(clock->pid()), "AXFocusedWindow");
    ASSERT_EQ(focused.error, AXError::success);
    auto button = ax.copy(std::get<Element>(*focused.value), "AXCloseButton");
    ASSERT_EQ(button.error, AXError::success);
    EXPECT_EQ(ax.perform(std::get<Element>(*button.value), "AXPress"), AXError::success);
    EXPECT_TRUE(clock->waitForExit(VirtualDesktop::kWait));
}

TEST_F(AccessibilityTest, ObserverReportsWindowChangesOnItsRunLoop)
{
    auto first = managedWindow({.title = "first", .pid = self});
    ASSERT_TRUE(first);
    QList<std::pair<uint32_t, QString>> seen;
    auto created = ax.createObserver(getpid(), [&](const Element& e, const QString& n, std::optional<uint64_t>) {
        EXPECT_TRUE(dispatcher().isMainThread());
        seen.append({ax.windowNumber(e).value_or(0), n});
    });
    ASSERT_EQ(created.error, AXError::success);
    AXObserver& observer = *created.observer;
    const Element app = ax.application(getpid());
    for (const char* n : {"AXWindowCreated", "AXFocusedWindowChanged", "AXTitleChanged", "AXWindowMiniaturized",
                          "AXUIElementDestroyed"})
        ASSERT_EQ(observer.add(app, n, std::nullopt), AXError::success) << n;
    EXPECT_EQ(observer.add(app, "AXWindowCreated", std::nullopt), AXError::notificationAlreadyRegistered);
    EXPECT_EQ(observer.add(app, "AXSomethingElse", std::nullopt), AXError::notificationUnsupported);
    observer.schedule(dispatcher().thread("Pavrelle.AX", Qos::userInitiated));
    auto saw = [&](uint32_t window, const char* n) {
        return desktop().waitUntil([&] { return seen.contains(std::pair<uint32_t, QString>{window, n}); });
    };

    auto second = managedWindow({.title = "second", .pid = self});
    ASSERT_TRUE(second);
    EXPECT_TRUE(saw(second->id(), "AXWindowCreated"));
    EXPECT_TRUE(saw(second->id(), "AXFocusedWindowChanged"));
    second->setTitle("renamed");
    EXPECT_TRUE(saw(second->id(), "AXTitleChanged"));
    EXPECT_EQ(ax.set(ax.remoteTokenConstructor()(token(int32_t(self), 1)).value(), "AXMinimized", true), AXError::success);
    EXPECT_TRUE(saw(second->id(), "AXWindowMiniaturized"));
    second->destroy();
    EXPECT_TRUE(saw(second->id(), "AXUIElementDestroyed"));
}
