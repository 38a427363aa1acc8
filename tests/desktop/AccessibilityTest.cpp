/*
 * Checks the accessibility calls as carried out on X11, using windows on a virtual desktop. A
 * window belongs to an application through the pid it is created with, so the test process can
 * open windows for itself and for others. Elements are reached from the application element or
 * from a remote token that holds a pid and an index. Changes and notifications arrive
 * asynchronously, so the tests wait for an effect before they check what depends on it.
 */
#include "desktop/support/DesktopTest.h"

#include "platform/x11/ClientReader.h"
#include "platform/x11/WindowRequests.h"
#include "platform/x11/ThreadConnection.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11ObserverHub.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unistd.h>

using namespace platform;
using platform::x11::ClientReader;
using platform::x11::X11Accessibility;

class AccessibilityTest : public DesktopTest {
protected:
    X11Accessibility ax;
    const uint32_t self = uint32_t(getpid());

    // A failed read and a value of another type both give an empty string, so a comparison with
    // the expected text fails in either case.
    QString string(const Element& e, const QString& attribute)
    {
        auto read = ax.copy(e, attribute);
        const QString* s = read.value ? std::get_if<QString>(&*read.value) : nullptr;
        return s ? *s : QString();
    }
    // Nullopt stands for a failed read or another type. It does not compare equal to false, so an
    // unreadable flag cannot pass as a window that is not minimized.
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
            // An element without a window number is kept as 0, so it still shows up in comparisons
            // of the whole list.
            for (const Element& e : *list)
                numbers.append(ax.windowNumber(e).value_or(0));
        }
        return numbers;
    }
    // Heard: the observing process and the number of the window made.
    using Heard = QList<std::pair<pid_t, uint32_t>>;
    // An observer of `pid`'s new windows, scheduled on a thread of the test's dispatcher; null when refused.
    std::unique_ptr<AXObserver> creationObserver(pid_t pid, Heard& heard)
    {
        // The callback writes to the caller's list by reference, so the list has to outlive the
        // observer. It records the observed pid rather than the window's own, which reveals a
        // notification delivered to the wrong observer.
        auto created = ax.createObserver(pid, [&heard, pid, this](const Element& e, const QString&, std::optional<uint64_t>) {
            heard.append({pid, ax.windowNumber(e).value_or(0)});
        });
        // The order of the two tests matters: the observer is used only after its creation is
        // known to have succeeded.
        if (created.error != AXError::success
            || created.observer->add(ax.application(pid), "AXWindowCreated", std::nullopt) != AXError::success)
            return nullptr;
        created.observer->schedule(dispatcher().thread("Pavrelle.AX", Qos::userInitiated));
        return std::move(created.observer);
    }
    RemoteToken token(int32_t pid, uint64_t number)
    {
        // The pid goes to byte 0, the marker to byte 8 and the number to bytes 12 to 19; bytes 4
        // to 7 stay zero. The number is the window's place among the windows of that pid, counted
        // from 0 in managed order. Windows of other pids do not count.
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
    // This window is managed first, which gives it index 0 for the token below.
    moveAway(away->id(), 1);
    auto owner = managedWindow({.title = "main window", .pid = self});
    auto dialog = managedWindow({.title = "a dialog", .type = "_NET_WM_WINDOW_TYPE_DIALOG", .pid = self});
    ASSERT_TRUE(owner && dialog);
    // The focused window is read further down, so the dialog has to be active by then.
    ASSERT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == dialog->id(); }));

    const Element app = ax.application(getpid());
    EXPECT_EQ(string(app, "AXRole"), QStringLiteral("AXApplication"));
    const QList<uint32_t> shown = windowNumbers(app);
    EXPECT_TRUE(shown.contains(owner->id()));
    EXPECT_TRUE(shown.contains(dialog->id()));
    // The application's list leaves out a window on another desktop, which is why the token route
    // is needed.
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
    // An unknown attribute gets an error of its own, distinct from that of a window that is gone.
    EXPECT_EQ(ax.copy(window, "AXNoSuchThing").error, AXError::attributeUnsupported);

    // windows on other desktops are reached through remote tokens, numbered in managed order
    auto construct = ax.remoteTokenConstructor();
    ASSERT_TRUE(construct);
    // The three windows have the indices 0 (elsewhere), 1 (main window) and 2 (a dialog). Index 3
    // therefore names no window, and the constructor returns nothing for it.
    auto third = construct(token(int32_t(self), 0));
    ASSERT_TRUE(third);
    EXPECT_EQ(ax.windowNumber(*third), away->id());
    EXPECT_EQ(string(*third, "AXSubrole"), QStringLiteral("AXStandardWindow"));
    EXPECT_FALSE(construct(token(int32_t(self), 3)));
}

// A dialog transient for a window belongs to it as a sheet belongs to its window: while it
// is in front, the application's focused window is still the window it belongs to, and an
// observer hears of that window when the focus moves to the dialog.
TEST_F(AccessibilityTest, ATransientDialogInFrontStandsForTheWindowItBelongsTo)
{
    auto owner = managedWindow({.title = "document", .pid = self});
    ASSERT_TRUE(owner);
    QList<std::pair<uint32_t, QString>> heard;
    auto created = ax.createObserver(getpid(), [&](const Element& e, const QString& n, std::optional<uint64_t>) {
        heard.append({ax.windowNumber(e).value_or(0), n});
    });
    ASSERT_EQ(created.error, AXError::success);
    const Element app = ax.application(getpid());
    ASSERT_EQ(created.observer->add(app, "AXFocusedWindowChanged", std::nullopt), AXError::success);
    created.observer->schedule(dispatcher().thread("Pavrelle.AX", Qos::userInitiated));

    // The focus first goes to an unrelated document, so that the later move to the dialogs is a
    // change back to the owner, which the observer has to report.
    auto other = managedWindow({.title = "other document", .pid = self});
    ASSERT_TRUE(other);
    ASSERT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == other->id(); }));
    ASSERT_TRUE(desktop().waitUntil([&] { return heard.contains(std::pair<uint32_t, QString>{other->id(), "AXFocusedWindowChanged"}); }));
    // Drops what was heard while the documents opened, so that the loop below can hold every
    // remaining entry to the owner.
    heard.clear();
    // A dialog of the first document, and one in front of that dialog.
    auto dialog = managedWindow({.title = "save changes?", .type = "_NET_WM_WINDOW_TYPE_DIALOG",
                                 .transientFor = owner->id(), .pid = self});
    ASSERT_TRUE(dialog);
    auto inner = managedWindow({.title = "really?", .type = "_NET_WM_WINDOW_TYPE_DIALOG",
                                .transientFor = dialog->id(), .pid = self});
    ASSERT_TRUE(inner);
    // The active window is now two links away from the document: inner belongs to dialog, and
    // dialog to owner. Following only one link would give the dialog.
    platform::x11::WindowRequests(connection()).activate(inner->id());
    ASSERT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == inner->id(); }));
    ASSERT_TRUE(desktop().waitUntil([&] { return heard.contains(std::pair<uint32_t, QString>{owner->id(), "AXFocusedWindowChanged"}); }));
    // Neither dialog may be named, not even for a moment between the two focus changes.
    for (const auto& [window, name] : heard)
        EXPECT_EQ(window, owner->id()) << name.toStdString();
    for (const char* attribute : {"AXFocusedWindow", "AXMainWindow"}) {
        auto read = ax.copy(app, attribute);
        ASSERT_EQ(read.error, AXError::success) << attribute;
        EXPECT_EQ(ax.windowNumber(std::get<Element>(*read.value)), owner->id()) << attribute;
    }
    // The dialog itself is still a window of its own.
    EXPECT_EQ(string(ax.remoteTokenConstructor()(token(int32_t(self), 3)).value(), "AXSubrole"), QStringLiteral("AXDialog"));
}

// The window store reads every observed application's windows, and whether each window is
// there and minimized, at each session start. With many applications, asking every window's
// process for each of them kept the server busy: the observers' hub knows the processes, and
// a window's presence and state take one request each.
TEST_F(AccessibilityTest, AnObservedApplicationsWindowsAreReadWithoutAskingAboutEveryOtherWindow)
{
    constexpr int otherWindows = 20;
    std::vector<std::unique_ptr<TestWindow>> others;
    for (int i = 0; i < otherWindows; ++i) {
        // The other windows carry the pids from self + 1 to self + 20, one each, so each stands
        // for an application of its own.
        others.push_back(managedWindow({.title = QStringLiteral("other %1").arg(i), .pid = self + 1 + uint32_t(i)}));
        ASSERT_TRUE(others.back());
    }
    auto own = managedWindow({.title = "own", .pid = self});
    ASSERT_TRUE(own);
    Heard heard;
    auto observer = creationObserver(getpid(), heard);
    ASSERT_TRUE(observer);
    // The count must not start before the hub knows all 21 processes, the 20 others and this one.
    // Until then a read could still have to ask for them.
    ASSERT_TRUE(desktop().waitUntil([&] {
        return platform::x11::X11ObserverHub::knownProcesses().size() >= otherWindows + 1;
    }));

    // This has to be the connection that the reads use on this thread, or their requests would not
    // show in its sequence numbers.
    platform::x11::Connection* c = platform::x11::ThreadConnection::get();
    ASSERT_TRUE(c);
    // The requests a read sends, from the sequence numbers of requests made around it.
    const auto requestsOf = [&](const std::function<void()>& read) {
        // Each request on a connection takes the next sequence number, so the difference less one
        // for the closing request is what the read sent. With 100 before and 102 after, it sent
        // one.
        const unsigned before = xcb_get_input_focus(c->xcb()).sequence;
        read();
        const unsigned after = xcb_get_input_focus(c->xcb()).sequence;
        // Nobody fetches these two replies, so xcb is told to drop them instead of keeping them.
        xcb_discard_reply(c->xcb(), before);
        xcb_discard_reply(c->xcb(), after);
        return int(after - before) - 1;
    };
    QList<uint32_t> windows;
    // Fewer requests than other windows means that the read did not send one for each of them.
    EXPECT_LT(requestsOf([&] { windows = windowNumbers(ax.application(getpid())); }), otherWindows);
    EXPECT_EQ(windows, QList<uint32_t>{own->id()});
    // Index 0 is the test's own window although 20 others were managed earlier, because the index
    // counts within one pid.
    const Element window = ax.remoteTokenConstructor()(token(int32_t(self), 0)).value();
    std::optional<bool> minimized;
    EXPECT_EQ(requestsOf([&] { minimized = flag(window, "AXMinimized"); }), 1);
    EXPECT_EQ(minimized, false);
    QString role;
    // The role costs a request as well, because a window that has gone must answer with an error
    // instead of its role.
    EXPECT_EQ(requestsOf([&] { role = string(window, "AXRole"); }), 1);
    EXPECT_EQ(role, QStringLiteral("AXWindow"));
}

TEST_F(AccessibilityTest, RaiseMinimizeAndAGoneWindow)
{
    auto first = managedWindow({.title = "first", .pid = self});
    auto second = managedWindow({.title = "second", .pid = self});
    ASSERT_TRUE(first && second);
    auto construct = ax.remoteTokenConstructor();
    // Index 0 is the first window, which was managed before the second.
    const Element window = *construct(token(int32_t(self), 0));
    ASSERT_EQ(ax.windowNumber(window), first->id());

    // The window manager acts on a request in its own time, so success here does not yet mean that
    // the window is active. The same holds for minimizing below.
    EXPECT_EQ(ax.perform(window, "AXRaise"), AXError::success);
    EXPECT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == first->id(); }));

    EXPECT_EQ(ax.set(window, "AXMinimized", true), AXError::success);
    EXPECT_TRUE(desktop().waitUntil([&] { return flag(window, "AXMinimized") == true; }));

    // The element outlives its window. Once the server has dropped the window, both reads and
    // actions answer invalidUIElement.
    first->destroy();
    EXPECT_TRUE(desktop().waitUntil([&] { return ax.copy(window, "AXRole").error == AXError::invalidUIElement; }));
    EXPECT_EQ(ax.perform(window, "AXRaise"), AXError::invalidUIElement);
}

TEST_F(AccessibilityTest, CloseButtonClosesARealClient)
{
    auto clock = desktop().launch({"xclock"});
    ASSERT_TRUE(clock);
    // The application's focused window can be read only once the client has opened one; a running
    // process is not enough.
    ASSERT_TRUE(desktop().waitForClientNamed("xclock"));
    auto focused = ax.copy(ax.application(clock->pid()), "AXFocusedWindow");
    ASSERT_EQ(focused.error, AXError::success);
    auto button = ax.copy(std::get<Element>(*focused.value), "AXCloseButton");
    ASSERT_EQ(button.error, AXError::success);
    EXPECT_EQ(ax.perform(std::get<Element>(*button.value), "AXPress"), AXError::success);
    // The press returns without waiting for the client, so the end of its process is awaited
    // separately.
    EXPECT_TRUE(clock->waitForExit(VirtualDesktop::kWait));
}

TEST_F(AccessibilityTest, ObserverReportsWindowChangesOnItsRunLoop)
{
    auto first = managedWindow({.title = "first", .pid = self});
    ASSERT_TRUE(first);
    QList<std::pair<uint32_t, QString>> seen;
    auto created = ax.createObserver(getpid(), [&](const Element& e, const QString& n, std::optional<uint64_t>) {
        // Although the observer is scheduled on a named thread, the test's dispatcher runs its
        // callback on the main thread, so the list needs no lock.
        EXPECT_TRUE(dispatcher().isMainThread());
        seen.append({ax.windowNumber(e).value_or(0), n});
    });
    ASSERT_EQ(created.error, AXError::success);
    AXObserver& observer = *created.observer;
    const Element app = ax.application(getpid());
    for (const char* n : {"AXWindowCreated", "AXFocusedWindowChanged", "AXTitleChanged", "AXWindowMiniaturized",
                          "AXUIElementDestroyed"})
        ASSERT_EQ(observer.add(app, n, std::nullopt), AXError::success) << n;
    // A repeated and an unknown notification are refused with different errors, and the earlier
    // registrations stay in force.
    EXPECT_EQ(observer.add(app, "AXWindowCreated", std::nullopt), AXError::notificationAlreadyRegistered);
    EXPECT_EQ(observer.add(app, "AXSomethingElse", std::nullopt), AXError::notificationUnsupported);
    observer.schedule(dispatcher().thread("Pavrelle.AX", Qos::userInitiated));
    // The list is never cleared, so a notification that came in during an earlier wait still
    // counts. The order between notifications is not checked.
    auto saw = [&](uint32_t window, const char* n) {
        return desktop().waitUntil([&] { return seen.contains(std::pair<uint32_t, QString>{window, n}); });
    };

    auto second = managedWindow({.title = "second", .pid = self});
    ASSERT_TRUE(second);
    EXPECT_TRUE(saw(second->id(), "AXWindowCreated"));
    EXPECT_TRUE(saw(second->id(), "AXFocusedWindowChanged"));
    second->setTitle("renamed");
    EXPECT_TRUE(saw(second->id(), "AXTitleChanged"));
    // Index 1 is the second window, as the first was managed before it.
    EXPECT_EQ(ax.set(ax.remoteTokenConstructor()(token(int32_t(self), 1)).value(), "AXMinimized", true), AXError::success);
    EXPECT_TRUE(saw(second->id(), "AXWindowMiniaturized"));
    // The callback asks for the window number after the window has gone, so the element must still
    // give it; a 0 would never match here.
    second->destroy();
    EXPECT_TRUE(saw(second->id(), "AXUIElementDestroyed"));
}

// All applications' observers share one look at the desktop: each still hears of its own
// process's windows only, and one dropped while changes come hears nothing more.
TEST_F(AccessibilityTest, ObserversOfTwoApplicationsHearOnlyTheirOwnWindows)
{
    // This process opens no window. It lends a real pid, different from this one's, to windows
    // that the test creates itself.
    auto otherApplication = desktop().launch({QStringLiteral("sleep"), QStringLiteral("infinity")});
    ASSERT_TRUE(otherApplication);
    const pid_t mine = getpid();
    const pid_t other = otherApplication->pid();
    Heard heard;
    std::map<pid_t, std::unique_ptr<AXObserver>> observers;
    for (pid_t pid : {mine, other}) {
        observers[pid] = creationObserver(pid, heard);
        ASSERT_TRUE(observers[pid]);
    }
    // Notifications of one look are posted together, before those of any later look:
    // once a later window is heard of, everything about the earlier ones has arrived.
    std::vector<std::unique_ptr<TestWindow>> windows;
    // Serves as a fence: it opens one more window of this process and waits until that is heard
    // of. The windows are kept so that the last check can go through their numbers.
    auto heardOfAnother = [&] {
        windows.push_back(managedWindow({.title = "later", .pid = self}));
        const uint32_t later = windows.back()->id();
        return desktop().waitUntil([&] { return heard.contains({mine, later}); });
    };

    auto own = managedWindow({.title = "own", .pid = self});
    auto theirs = managedWindow({.title = "theirs", .pid = uint32_t(other)});
    ASSERT_TRUE(own && theirs);
    // The other application's window is awaited separately, because the fence only waits on this
    // process's observer.
    EXPECT_TRUE(desktop().waitUntil([&] { return heard.contains({other, theirs->id()}); }));
    ASSERT_TRUE(heardOfAnother());
    EXPECT_TRUE(heard.contains({mine, own->id()}));
    // Absence can be checked only after the fence, when a misdirected notification would already
    // have arrived.
    EXPECT_FALSE(heard.contains({mine, theirs->id()}));
    EXPECT_FALSE(heard.contains({other, own->id()}));

    auto more = managedWindow({.title = "more", .pid = uint32_t(other)});
    ASSERT_TRUE(more);
    observers.erase(other);
    // The window may have been heard of before its observer was dropped, so the count is not
    // assumed to be 0. It is taken after the drop and must not grow from then on.
    const qsizetype heardBefore = heard.count({other, more->id()});
    ASSERT_TRUE(heardOfAnother());
    EXPECT_EQ(heard.count({other, more->id()}), heardBefore);
    EXPECT_FALSE(std::any_of(windows.begin(), windows.end(), [&](const auto& w) { return heard.contains({other, w->id()}); }));
}

// Each desktop test has a server of its own, often under the display name the last one had:
// an observer left on a server that went away holds up no one, and one scheduled afterwards
// watches the server now behind the name.
TEST_F(AccessibilityTest, AnObserverOutlivingItsServerHoldsUpNoOne)
{
    auto gone = VirtualDesktop::start();
    ASSERT_TRUE(gone);
    // An observer finds its server through DISPLAY, so the variable is switched before each one is
    // created.
    qputenv("DISPLAY", gone->display());
    Heard heard;
    auto stranded = creationObserver(getpid(), heard);
    ASSERT_TRUE(stranded);
    // The server goes away while the first observer is still scheduled on it, and that observer
    // stays alive until the end of the test.
    gone.reset();

    auto next = VirtualDesktop::start();
    ASSERT_TRUE(next);
    // While this server waits, it must also run the dispatcher's pending work, or the callbacks
    // would not be called and the wait below would run out.
    next->alsoRun(dispatcher().wakeFd(), [this] { return dispatcher().runPending(); });
    qputenv("DISPLAY", next->display());
    auto observer = creationObserver(getpid(), heard);
    ASSERT_TRUE(observer);
    auto window = TestWindow::create(*next, {.title = "on the next server", .pid = self});
    ASSERT_TRUE(window);
    EXPECT_TRUE(next->waitUntil([&] { return heard.contains({getpid(), window->id()}); }));
    // Both observers are dropped before DISPLAY names the fixture's server again.
    stranded.reset();
    observer.reset();
    // The variable belongs to the whole process, so it is set back for whatever uses the fixture's
    // desktop next.
    qputenv("DISPLAY", desktop().display());
}
