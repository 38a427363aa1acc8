#include "desktop/support/PanelDesktopTest.h"
#include "desktopdriver/VirtualKeys.h"
#include "desktop/support/FolderChanges.h"

#include "platform/x11/WindowRequests.h"
#include "windows/RecencyStore.h"


#include <algorithm>

using platform::x11::ClientInfo;
using Tiles = QList<ProgramAccessibility::Tile>;

using namespace VirtualKeys;

// The program on a desktop with two terminals and, in front, a window of the test's own.
class SwitcherSessionTest : public PanelDesktopTest {
protected:
    void SetUp() override
    {
        PanelDesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        alpha_ = startTerminal(kAlpha);
        ASSERT_TRUE(alpha_);
        beta_ = startTerminal(kBeta);
        ASSERT_TRUE(beta_);
    }
    void TearDown() override
    {
        grabs_.reset();
        PanelDesktopTest::TearDown();
    }

    bool panelShown() { return panel_->shown(); }
    bool openSwitcher() { return panel_->open(); }

    // True when the window in front has received `key` after its first `mark` keys.
    bool receivedSince(qsizetype mark, const KeyReceiver::Key& key)
    {
        receiver_->collect();
        return receiver_->received().mid(mark).contains(key);
    }
    void tap(int64_t key) { panel_->tap(key); }
    std::optional<Tiles> waitForTiles(const std::function<bool(const Tiles&)>& accepted) { return panel_->waitForTiles(accepted); }
    std::optional<Tiles> waitForSelection(int index) { return panel_->waitForSelection(index); }
    bool selectApplication(const QString& name) { return panel_->selectApplication(name); }
    static QString describe(const std::optional<Tiles>& tiles) { return ProgramPanel::describe(tiles); }
    // Starts noting the grabs of the whole keyboard as they begin and end: the root, where
    // the program grabs it, hears of each as a focus change with the mode Grab or Ungrab.
    // Nothing is grabbed here.
    void watchKeyboardGrabs()
    {
        grabs_ = platform::x11::Connection::open(desktop().display());
        ASSERT_TRUE(grabs_);
        const uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_change_window_attributes(grabs_->xcb(), grabs_->root(), XCB_CW_EVENT_MASK, &mask);
        grabs_->sync();
        desktop().wakeOn(grabs_->fd());
    }
    // Forgets the grabs seen so far.
    void forgetKeyboardGrabs() { keyboardGrabs(XCB_NOTIFY_MODE_GRAB); }
    // How many of the root's focus changes since the last call had `mode`; the others are dropped.
    int keyboardGrabs(uint8_t mode)
    {
        int seen = 0;
        while (const platform::x11::XEvent event = grabs_->pollEvent()) {
            const uint8_t type = event->response_type & 0x7f;
            if ((type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT)
                && reinterpret_cast<const xcb_focus_in_event_t*>(event.get())->mode == mode)
                ++seen;
        }
        return seen;
    }
    bool waitForKeyboardGrab(uint8_t mode)
    {
        return desktop().waitUntil([&] { return keyboardGrabs(mode) > 0; });
    }
    // Searches with Super+F in the open session. F and Super go up only once the search
    // field has the keys and the program has given the keyboard back. Needs watchKeyboardGrabs().
    bool searchWithSuperF()
    {
        forgetKeyboardGrabs();
        desktop().press(x(kF));
        if (!waitForKeyboardGrab(XCB_NOTIFY_MODE_UNGRAB))
            return false;
        desktop().release(x(kF));
        desktop().release(x(kCommand));
        return true;
    }

    // Waits until the program has saved `window` as the first of its window order. It saves the
    // order a moment after each change it took in, so by then it has seen `window` in front and
    // a session it opens starts from that.
    bool waitUntilSavedFirst(xcb_window_t window)
    {
        const QString folder = program_->dataHome() + QStringLiteral("/Pavrelle");
        if (!savedOrder_) {
            savedOrder_ = FolderChanges::watch(folder);
            if (!savedOrder_)
                return false;
            desktop().wakeOn(savedOrder_->fd());
        }
        RecencyStore saved(folder + QStringLiteral("/window-recency.json"));
        return desktop().waitUntil([&] {
            savedOrder_->drain();
            const RecencyOrder order = saved.load();
            return !order.entries.isEmpty() && order.entries.first().windowID == window;
        });
    }

    static constexpr uint16_t kSuperState = XCB_MOD_MASK_4;
    // The panel opens with the History entry besides one entry per application.
    static constexpr int kHistoryEntries = 1;
    static inline const QString kAlpha = QStringLiteral("Alpha"), kBeta = QStringLiteral("Beta");

    std::optional<ClientInfo> alpha_;
    std::optional<ClientInfo> beta_;
    // Watched by the desktop's waits until the desktop has gone.
    std::unique_ptr<FolderChanges> savedOrder_;
    std::unique_ptr<platform::x11::Connection> grabs_;
};

TEST_F(SwitcherSessionTest, SuperTabShowsOneEntryPerApplication)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(openSwitcher());
    // The two terminals and the window in front.
    const int applications = 3;
    const auto tiles = waitForTiles([&](const Tiles& t) { return t.size() == applications + kHistoryEntries; });
    ASSERT_TRUE(tiles);
    for (const QString& name : {kAlpha, kBeta})
        EXPECT_EQ(std::count_if(tiles->begin(), tiles->end(), [&](const auto& t) { return t.name.startsWith(name); }), 1)
            << name.toStdString() << " in " << describe(tiles).toStdString();
    EXPECT_EQ(std::count_if(tiles->begin(), tiles->end(), [](const auto& t) { return t.selected; }), 1);
}

TEST_F(SwitcherSessionTest, TabAndTheArrowsMoveTheSelection)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(openSwitcher());
    const auto opened = waitForTiles([](const Tiles& t) { return t.size() == 3 + kHistoryEntries && ProgramAccessibility::selectedIndex(t) >= 0; });
    ASSERT_TRUE(opened);
    int expected = ProgramAccessibility::selectedIndex(*opened);
    const struct {
        QList<int64_t> held;
        int64_t key;
        int step;
    } moves[] = {{{}, kTab, 1}, {{}, kLeft, -1}, {{}, kRight, 1}, {{kShift}, kTab, -1}};
    const int count = int(opened->size());
    for (const auto& move : moves) {
        for (int64_t held : move.held)
            desktop().press(x(held));
        tap(move.key);
        for (int64_t held : move.held)
            desktop().release(x(held));
        expected = (expected + move.step + count) % count;
        ASSERT_TRUE(waitForSelection(expected)) << "after key " << move.key;
    }
}

TEST_F(SwitcherSessionTest, ReleasingSuperRaisesTheChosenWindow)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(openSwitcher());
    ASSERT_TRUE(selectApplication(kAlpha));
    desktop().release(x(kCommand));
    EXPECT_TRUE(desktop().waitUntil([&] { return !panelShown() && desktop().activeWindow() == alpha_->window; }));
}

TEST_F(SwitcherSessionTest, EscapeClosesThePanelAndChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(openSwitcher());
    const xcb_window_t front = desktop().activeWindow();
    // Another application is selected: a commit would bring it to the front.
    ASSERT_TRUE(selectApplication(kAlpha));
    // Super goes up right after Escape, before the panel has gone.
    tap(kEscape);
    desktop().release(x(kCommand));
    ASSERT_TRUE(desktop().waitUntil([&] { return !panelShown(); }));
    // The next session opens only after the program has handled the release.
    ASSERT_TRUE(openSwitcher());
    EXPECT_EQ(desktop().activeWindow(), front);
    EXPECT_EQ(desktop().currentDesktop(), 0u);
}

// A search makes the panel taller: the next session maps it at its own frame, not where the
// last one left it.
TEST_F(SwitcherSessionTest, EachSessionMapsThePanelAtItsOwnFrame)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(watchKeyboardGrabs());
    auto watch = platform::x11::Connection::open(desktop().display());
    ASSERT_TRUE(watch);
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(watch->xcb(), watch->root(), XCB_CW_EVENT_MASK, &mask);
    watch->sync();
    // The frames the server gave the windows, and of the shown panels the frame each was mapped at.
    QHash<xcb_window_t, QRect> frames, mappedAt;
    const auto readChanges = [&] {
        watch->sync();
        while (const platform::x11::XEvent event = watch->pollEvent()) {
            const auto* e = event.get();
            switch (e->response_type & 0x7f) {
            case XCB_MAP_NOTIFY: {
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(e);
                if (map->override_redirect && frames.contains(map->window))
                    mappedAt.insert(map->window, frames.value(map->window));
                break;
            }
            case XCB_UNMAP_NOTIFY:
                mappedAt.remove(reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window);
                break;
            case XCB_CONFIGURE_NOTIFY: {
                const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
                frames.insert(c->window, QRect(c->x, c->y, c->width, c->height));
                break;
            }
            }
        }
    };
    constexpr int sessions = 3;
    for (int session = 1; session <= sessions; ++session) {
        SCOPED_TRACE(testing::Message() << "session " << session);
        ASSERT_TRUE(openSwitcher());
        readChanges();
        for (auto shown = mappedAt.cbegin(); shown != mappedAt.cend(); ++shown)
            EXPECT_EQ(frames.value(shown.key()), shown.value()) << "window " << shown.key() << " moved after its map";
        ASSERT_TRUE(searchWithSuperF());
        tap(kReturn);
        ASSERT_TRUE(desktop().waitUntil([&] { return !panelShown(); }));
    }
}

TEST_F(SwitcherSessionTest, AWindowOnAnotherDesktopIsShownAndSwitchedTo)
{
    const auto gamma = startTerminal(QStringLiteral("Gamma"));
    ASSERT_TRUE(gamma);
    constexpr uint32_t otherDesktop = 1;
    ASSERT_NO_FATAL_FAILURE(moveAway(gamma->window, otherDesktop));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(openSwitcher());
    ASSERT_TRUE(selectApplication(QStringLiteral("Gamma")));
    desktop().release(x(kCommand));
    EXPECT_TRUE(desktop().waitUntil(
        [&] { return desktop().currentDesktop() == otherDesktop && desktop().activeWindow() == gamma->window; }));
}

TEST_F(SwitcherSessionTest, TheCloseKeyClosesTheSelectedWindow)
{
    const QString logo = QStringLiteral("XLogo");
    const auto closable = startClient({QStringLiteral("xlogo")}, logo);
    ASSERT_TRUE(closable);
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(openSwitcher());
    ASSERT_TRUE(selectApplication(logo));
    tap(kW);
    EXPECT_TRUE(desktop().waitUntil([&] {
        const auto clients = desktop().clients();
        return std::none_of(clients.begin(), clients.end(), [&](const ClientInfo& c) { return c.window == closable->window; });
    }));
    // The session stays open without it.
    EXPECT_TRUE(waitForTiles([&](const Tiles& t) {
        return std::none_of(t.begin(), t.end(), [&](const auto& tile) { return tile.name.startsWith(logo); });
    }));
    EXPECT_TRUE(panelShown());
}

TEST_F(SwitcherSessionTest, KeysTypedWithoutASessionReachTheWindowInFrontUnchanged)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // Once a session has opened and been cancelled, the program holds its shortcut.
    ASSERT_TRUE(openSwitcher());
    tap(kEscape);
    ASSERT_TRUE(desktop().waitUntil([&] { return !panelShown(); }));
    const auto released = receiver_->received().size();
    desktop().release(x(kCommand));
    ASSERT_TRUE(desktop().waitUntil([&] { return receivedSince(released, {false, x(kCommand), kSuperState}); }));
    const auto before = receiver_->received().size();

    using Key = KeyReceiver::Key;
    const uint8_t a = x(kA), b = x(kB), shift = x(kShift), tab = x(kTab), escape = x(kEscape), super = x(kCommand);
    const QList<Key> typed{{true, a, 0},         {false, a, 0},        {true, shift, 0},   {true, b, XCB_MOD_MASK_SHIFT},
                           {false, b, XCB_MOD_MASK_SHIFT}, {false, shift, XCB_MOD_MASK_SHIFT}, {true, tab, 0}, {false, tab, 0},
                           {true, escape, 0},    {false, escape, 0},   {true, super, 0},   {false, super, kSuperState}};
    for (const Key& key : typed)
        key.press ? desktop().press(key.keycode) : desktop().release(key.keycode);
    ASSERT_TRUE(desktop().waitUntil([&] { return receivedSince(before, typed.last()); }));
    EXPECT_EQ(receiver_->received().mid(before), typed);
    EXPECT_FALSE(panelShown());
}

TEST_F(SwitcherSessionTest, LettersTypedRightAfterSuperFGoToTheSearchAndNotToTheWindowInFront)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(openSwitcher());
    ASSERT_TRUE(selectApplication(kAlpha));
    receiver_->collect();
    const auto before = receiver_->received().size();

    // No waiting after Super+F: the letters come before the program can have handed the keys to the field.
    const QList<int64_t> letters{kB, kE, kT, kA};
    tap(kF);
    desktop().release(x(kCommand));
    for (int64_t key : letters)
        tap(key);
    EXPECT_TRUE(waitForTiles([](const Tiles& t) {
        const int selected = ProgramAccessibility::selectedIndex(t);
        return selected >= 0 && t[selected].name.startsWith(kBeta);
    })) << "the search found Beta";
    tap(kReturn);
    EXPECT_TRUE(desktop().waitUntil([&] { return !panelShown() && desktop().activeWindow() == beta_->window; }));

    receiver_->collect();
    for (const KeyReceiver::Key& key : receiver_->received().mid(before))
        for (int64_t letter : letters)
            EXPECT_NE(key.keycode, x(letter)) << "the window in front got a letter typed for the search";
}

// A dialog of an application (a "Save changes?" brought up by a quit request) takes the focus
// without its application's own window ever having had it: the application is then the one in
// front. Super+Tab goes to the application used before it, and the next Super+Tab back to it.
// The dialogs stay open; the first comes to the front once more at the end, and a dialog that
// takes the focus again must count as well as one that just opened.
TEST_F(SwitcherSessionTest, WithADialogInFrontSuperTabGoesToTheApplicationUsedBeforeAndBack)
{
    // A third application: a switch to the one used two steps back shows apart from one to
    // the application used before.
    const auto gamma = startTerminal(QStringLiteral("Gamma"));
    ASSERT_TRUE(gamma);
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // The process of the window in front.
    auto frontPid = [&]() -> std::optional<pid_t> {
        const xcb_window_t active = desktop().activeWindow();
        const auto clients = desktop().clients();
        const auto found = std::find_if(clients.begin(), clients.end(), [&](const ClientInfo& c) { return c.window == active; });
        return found != clients.end() ? found->pid : std::nullopt;
    };
    // Super+Tab and letting go of Super; true when it went to `window`'s process. The program
    // has seen the switch once it has saved `window` in front; its second raise of the window
    // has then long been made and cannot take the focus from a dialog that comes next.
    auto switchTo = [&](const ClientInfo& window) {
        if (!openSwitcher())
            return false;
        const auto tiles = waitForTiles([](const Tiles& t) { return ProgramAccessibility::selectedIndex(t) >= 0; });
        desktop().release(x(kCommand));
        const bool switched = desktop().waitUntil([&] { return !panelShown() && frontPid() == window.pid; });
        EXPECT_TRUE(switched) << "Super+Tab went to " << frontPid().value_or(0) << " instead of " << window.pid.value_or(0)
                              << "; the panel showed " << describe(tiles).toStdString();
        EXPECT_TRUE(waitUntilSavedFirst(window.window)) << "the program did not take " << window.window << " for the window in front";
        return switched;
    };

    const auto before = desktop().waitForClient([&](const ClientInfo& c) { return c.window == receiver_->window(); });
    ASSERT_TRUE(before);
    ASSERT_TRUE(waitUntilSavedFirst(before->window));
    std::unique_ptr<TestWindow> dialogs[2];
    const struct {
        const ClientInfo& window;
        std::unique_ptr<TestWindow>& dialog;
        const ClientInfo& before;
    } rounds[] = {{*alpha_, dialogs[0], *before}, {*beta_, dialogs[1], *alpha_}, {*alpha_, dialogs[0], *beta_}};
    for (const auto& round : rounds) {
        SCOPED_TRACE("the dialog of " + round.window.title.value_or(QString()).toStdString());
        if (!round.dialog) {
            round.dialog = managedWindow({.title = QStringLiteral("Save changes?"), .type = "_NET_WM_WINDOW_TYPE_DIALOG",
                                          .transientFor = round.window.window, .pid = round.window.pid});
            ASSERT_TRUE(round.dialog);
        }
        platform::x11::WindowRequests(desktop().x()).activate(round.dialog->id());
        ASSERT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == round.dialog->id(); }));
        EXPECT_TRUE(waitUntilSavedFirst(round.window.window)) << "the program did not take the dialog's application for the one in front";

        ASSERT_TRUE(switchTo(round.before)) << "to the application used before the dialog's";
        ASSERT_TRUE(switchTo(round.window)) << "back to the dialog's application";
    }
}

// Each session starts afresh, whatever the one before left behind. A search takes the
// keys while F is still down, and Escape cancels a session while it is down: the
// keyboard is given back, and the key's release goes elsewhere. Every round searches and
// commits with Return, cancels with Escape, and searches, leaves the search with Escape
// and cancels; the rounds repeat to catch a fault of every other session. The cancelled
// sessions have another application selected, so one that commits instead switches.
TEST_F(SwitcherSessionTest, EscapeAndSearchWorkInEveryOneOfRepeatedSessions)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(watchKeyboardGrabs());
    const struct {
        QString name;
        xcb_window_t window;
        QList<int64_t> typed;
    } terminals[] = {{kAlpha, alpha_->window, {kA, kL, kP}}, {kBeta, beta_->window, {kB, kE, kT}}};
    const auto searchFound = [&](const QString& name) {
        return waitForTiles([&](const Tiles& t) {
            const int selected = ProgramAccessibility::selectedIndex(t);
            return selected >= 0 && t[selected].name.startsWith(name);
        });
    };
    // Searches with Super+F and types `letters`.
    const auto search = [&](const QList<int64_t>& letters) {
        if (!searchWithSuperF())
            return false;
        for (int64_t key : letters)
            tap(key);
        return true;
    };
    // A session opens where nothing has switched since the last commit.
    xcb_window_t front = desktop().activeWindow();
    const auto openSwitcherOnFront = [&] {
        if (!openSwitcher())
            return false;
        EXPECT_EQ(desktop().activeWindow(), front) << "a cancelled session switched";
        return true;
    };
    constexpr int rounds = 8;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const auto& chosen = terminals[round % 2];
        const auto& other = terminals[(round + 1) % 2];

        ASSERT_TRUE(openSwitcherOnFront());
        ASSERT_TRUE(search(chosen.typed)) << "Super+F started no search";
        ASSERT_TRUE(searchFound(chosen.name)) << "the search did not find " << chosen.name.toStdString();
        tap(kReturn);
        ASSERT_TRUE(desktop().waitUntil([&] { return !panelShown() && desktop().activeWindow() == chosen.window; }))
            << "Return in the search did not switch to " << chosen.name.toStdString();
        front = chosen.window;

        ASSERT_TRUE(openSwitcherOnFront());
        ASSERT_TRUE(selectApplication(other.name));
        desktop().press(x(kEscape));
        ASSERT_TRUE(desktop().waitUntil([&] { return !panelShown(); })) << "Escape left the panel open";
        desktop().release(x(kEscape));
        desktop().release(x(kCommand));

        ASSERT_TRUE(openSwitcherOnFront());
        ASSERT_TRUE(search(other.typed)) << "Super+F started no search";
        ASSERT_TRUE(searchFound(other.name)) << "the search did not find " << other.name.toStdString();
        // The first Escape leaves the search and the program takes the keyboard again; the
        // second cancels the session.
        forgetKeyboardGrabs();
        tap(kEscape);
        ASSERT_TRUE(waitForKeyboardGrab(XCB_NOTIFY_MODE_GRAB)) << "Escape did not leave the search";
        tap(kEscape);
        ASSERT_TRUE(desktop().waitUntil([&] { return !panelShown(); })) << "Escape left the panel open";
    }
    ASSERT_TRUE(openSwitcherOnFront());
}

// Once the search has the keys, another client can take them: a window takes the focus
// (a "Save changes?" dialog of the application in front), or a client grabs the whole
// keyboard. A session that no longer gets its keys ends and its panel goes, and the next
// Super+Tab opens a new one. Repeated, for what a session could leave behind.
TEST_F(SwitcherSessionTest, ASearchWhoseKeysGoToAnotherClientEndsItsSession)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(watchKeyboardGrabs());
    const struct {
        const char* how;
        std::function<bool()> takeKeys;
        std::function<void()> giveKeysBack;
    } ways[] = {
        {"a window takes the focus", [&] { return receiver_->takeFocus(desktop()); }, [] {}},
        {"another client grabs the keyboard", [&] { return receiver_->grabKeyboard(); },
         [&] { receiver_->ungrabKeyboard(); }},
    };
    constexpr int rounds = 3;
    for (const auto& way : ways) {
        for (int round = 1; round <= rounds; ++round) {
            SCOPED_TRACE(testing::Message() << way.how << ", round " << round);
            ASSERT_TRUE(openSwitcher());
            ASSERT_TRUE(searchWithSuperF()) << "Super+F started no search";
            ASSERT_TRUE(way.takeKeys());
            EXPECT_TRUE(desktop().waitUntil([&] { return !panelShown(); })) << "the panel stayed without its keys";
            way.giveKeysBack();
        }
    }
    ASSERT_TRUE(openSwitcher());
}
