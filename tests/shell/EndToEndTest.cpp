/*
 * Runs the shell as a whole on a simulated desktop, keyboard and clock, and follows a single
 * switch through it. Results are read where they leave the shell: the calls recorded by the
 * controller, the published window order and the recency file on disk. Each stage builds on the
 * state left by the one before, so the steps cannot be reordered.
 */
#include "ShellTest.h"

#include "support/SimKeyboard.h"
#include "windows/RecencyStore.h"

#include <QFileInfo>

namespace {

using Key = HotkeyTap::Key;
constexpr uint64_t commandFlag = platform::ModifierFlag::command;

using EndToEndTest = ShellTest;

} // namespace

// One switch from an untrusted launch on: trust arrives, the shortcut is pressed and
// released, the chosen window comes to the front and the order reaches the recency file.
TEST_F(EndToEndTest, UntrustedLaunchThenTrustThenOneSwitch)
{
    launch(100, "com.example.Editor");
    desktop().openWindow(100, 10, {.title = "notes.txt"});
    launch(200, "com.example.Viewer");
    desktop().openWindow(200, 20, {.title = "photo.png"});
    // Window 10 is in front and focused although 20 was opened later, so the first published order
    // has to be 10, 20.
    desktop().setFrontmost(100, false);
    desktop().focus(10, false);
    setTrusted(false);

    launchDelegate();
    settle();
    EXPECT_FALSE(delegate().servicesStarted());
    EXPECT_TRUE(taps().chain(platform::TapLocation::annotatedSession).isEmpty()) << "nothing starts untrusted";
    EXPECT_TRUE(controller().updates.isEmpty());

    setTrusted(true);
    broadcast().post();
    advance(0.5);
    // The second notice reaches a delegate that has already had its chance to start. The single
    // log line below shows that it does not start the services again.
    broadcast().post();
    advance(0.5);
    EXPECT_TRUE(delegate().servicesStarted());
    EXPECT_EQ(linesStartingWith("app", "services started"), 1) << "services start once";
    EXPECT_EQ(publishedWindows(), (QList<uint32_t>{10, 20}));

    SimKeyboard keyboard(taps());
    // Command stays down across both Tab presses, so both belong to session 1. Each Tab release
    // stops the repeat, and only lifting Command commits.
    keyboard.hold(commandFlag);
    keyboard.press(Key::tab);
    keyboard.release(Key::tab);
    keyboard.press(Key::tab);
    keyboard.release(Key::tab);
    keyboard.lift(commandFlag);
    settle();
    EXPECT_EQ(controllerCalls(), (QStringList{"tab backward=0 verifyModifier=1 repeats=1 session=1", "stopRepeat",
                                              "tab backward=0 verifyModifier=1 repeats=1 session=1", "stopRepeat",
                                              "commit"}));

    // What committing window 20 does on the desktop: its application comes to the front.
    desktop().setFrontmost(200, true);
    desktop().focus(20);
    settle();
    EXPECT_EQ(publishedWindows(), (QList<uint32_t>{20, 10}));

    const QString recencyFile = recencyStore().filePath();
    // Stops 0.1 before the delay is over, when no file may exist yet; the next 0.2 go past it.
    advance(RecencyStore::writeDelay - 0.1);
    EXPECT_FALSE(QFileInfo::exists(recencyFile));
    advance(0.2);
    ASSERT_TRUE(QFileInfo::exists(recencyFile));
    // A new store has nothing in memory, so its order can only come from the file.
    RecencyStore reread(recencyFile);
    const RecencyOrder saved = reread.load();
    ASSERT_FALSE(saved.entries.isEmpty());
    EXPECT_EQ(saved.entries.first().windowID, 20u);

    // Focus changes once more and the clock is not advanced before quitting, so the new order
    // reaches the file only if termination writes it.
    desktop().setFrontmost(100, true);
    desktop().focus(10);
    settle();
    delegate().applicationWillTerminate();
    EXPECT_EQ(RecencyStore(recencyFile).load().entries.first().windowID, 10u) << "quit writes the pending save";
}
