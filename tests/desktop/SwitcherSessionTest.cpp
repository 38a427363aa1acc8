#include "desktop/support/DesktopTest.h"
#include "desktopdriver/VirtualKeys.h"
#include "desktop/support/KeyReceiver.h"
#include "desktop/support/ProgramAccessibility.h"
#include "desktop/support/RunningProgram.h"

#include "desktopdriver/ScreenChanges.h"


#include <algorithm>

using platform::x11::ClientInfo;
using Tiles = QList<ProgramAccessibility::Tile>;

using namespace VirtualKeys;

// The program on a desktop with two terminals and, in front, a window of the test's own.
class SwitcherSessionTest : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(desktop().startSessionBus());
        // What a person grants at onboarding; it also lets the test read the panel as a screen reader does.
        ASSERT_TRUE(desktop().turnAccessibilityOn());
        // The panel's entries are read from the accessibility bus, which does not wake the
        // desktop's waits; the program's drawing, which comes with each change, does.
        changes_ = ScreenChanges::watch(desktop().x());
        ASSERT_TRUE(changes_) << "the server cannot report drawing";
        alpha_ = startTerminal(kAlpha);
        ASSERT_TRUE(alpha_);
        beta_ = startTerminal(kBeta);
        ASSERT_TRUE(beta_);
    }
    void TearDown() override
    {
        accessibility_.reset();
        program_.reset();
        receiver_.reset();
        clients_.clear();
        changes_.reset();
        DesktopTest::TearDown();
    }

    // A terminal whose class, and so whose application name, is `name` (no desktop file
    // carries its resource name).
    std::optional<ClientInfo> startTerminal(const QString& name)
    {
        return startClient({QStringLiteral("xterm"), QStringLiteral("-name"), name.toLower(), QStringLiteral("-class"), name,
                            QStringLiteral("-title"), name},
                           name);
    }
    std::optional<ClientInfo> startClient(const QStringList& command, const QString& wmClass)
    {
        clients_.push_back(desktop().launch(command));
        return desktop().waitForClient([&](const ClientInfo& c) { return c.wmClass && c.wmClass->className == wmClass && c.viewable; });
    }

    // Puts the test's window in front and starts the program.
    void startProgram()
    {
        receiver_ = KeyReceiver::create(desktop());
        ASSERT_TRUE(receiver_) << "the window in front did not get the focus";
        desktop().wakeOn(receiver_->fd());
        program_ = RunningProgram::start(desktop());
        ASSERT_TRUE(program_) << "pavrelle did not start";
        accessibility_ = ProgramAccessibility::connect(program_->pid());
        ASSERT_TRUE(accessibility_);
    }

    bool panelShown() { return program_->panelShown(desktop()); }
    bool openSwitcher() { return program_->openSwitcher(desktop(), *receiver_); }

    // True when the window in front has received `key` after its first `mark` keys.
    bool receivedSince(qsizetype mark, const KeyReceiver::Key& key)
    {
        receiver_->collect();
        return receiver_->received().mid(mark).contains(key);
    }
    void tap(int64_t key)
    {
        desktop().press(x(key));
        desktop().release(x(key));
    }
    // Waits until the panel on screen shows entries that `accepted` takes.
    std::optional<Tiles> waitForTiles(const std::function<bool(const Tiles&)>& accepted)
    {
        std::optional<Tiles> tiles;
        desktop().waitUntil([&] { return (tiles = accessibility_->shownTiles()) && accepted(*tiles); });
        if (tiles && accepted(*tiles))
            return tiles;
        ADD_FAILURE() << "the panel shows " << describe(tiles).toStdString();
        return std::nullopt;
    }
    std::optional<Tiles> waitForSelection(int index)
    {
        return waitForTiles([&](const Tiles& tiles) { return ProgramAccessibility::selectedIndex(tiles) == index; });
    }
    // Presses Tab until the entry of the application named `name` is selected.
    bool selectApplication(const QString& name)
    {
        const auto tiles = waitForTiles([](const Tiles& t) { return ProgramAccessibility::selectedIndex(t) >= 0; });
        if (!tiles)
            return false;
        const auto target = std::find_if(tiles->begin(), tiles->end(), [&](const auto& t) { return t.name.startsWith(name); });
        if (target == tiles->end())
            return false;
        const int index = int(target - tiles->begin());
        for (int i = ProgramAccessibility::selectedIndex(*tiles); i != index; i = (i + 1) % int(tiles->size())) {
            tap(kTab);
            if (!waitForSelection((i + 1) % int(tiles->size())))
                return false;
        }
        return true;
    }
    static QString describe(const std::optional<Tiles>& tiles)
    {
        if (!tiles)
            return QStringLiteral("no entries");
        QStringList names;
        for (const auto& t : *tiles)
            names.append((t.selected ? QStringLiteral("*") : QString()) + t.name);
        return names.join(QStringLiteral(" | "));
    }

    static constexpr uint16_t kSuperState = XCB_MOD_MASK_4;
    // The panel opens with the History entry besides one entry per application.
    static constexpr int kHistoryEntries = 1;
    static inline const QString kAlpha = QStringLiteral("Alpha"), kBeta = QStringLiteral("Beta");

    std::unique_ptr<ScreenChanges> changes_;
    std::vector<std::unique_ptr<ChildProcess>> clients_;
    std::optional<ClientInfo> alpha_;
    std::optional<ClientInfo> beta_;
    std::unique_ptr<KeyReceiver> receiver_;
    std::unique_ptr<RunningProgram> program_;
    std::unique_ptr<ProgramAccessibility> accessibility_;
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
