#include "desktop/support/ChromiumBrowser.h"
#include "desktop/support/PanelDesktopTest.h"
#include "desktopdriver/VirtualKeys.h"

#include <algorithm>
#include <csignal>

using namespace VirtualKeys;
using List = ProgramPanel::List;
using Tiles = ProgramPanel::Tiles;

namespace {

// Sessions made in a row where a fault could hide in the second try.
constexpr int kRounds = 2;

bool lists(const Tiles& tiles, const QString& name)
{
    return std::any_of(tiles.begin(), tiles.end(), [&](const auto& t) { return t.name.startsWith(name); });
}

} // namespace

// The program on a desktop with Chromium and a terminal, where Chromium stops answering or
// is killed while the program reads its tab strips over the accessibility bus.
class ChromiumFaultTest : public PanelDesktopTest {
protected:
    void TearDown() override
    {
        // A stopped browser must go on to hear the signal that ends it.
        if (browser_)
            kill(browser_->pid(), SIGCONT);
        browser_.reset();
        PanelDesktopTest::TearDown();
    }

    // Chromium with two windows, a terminal, and the program, after one session has read
    // Chromium's tabs: the program knows the strips the faults then interrupt.
    void startDesktop()
    {
        ChromiumBrowser::Options options;
        options.pages = kPages;
        options.secondWindow = kSecondPages;
        browser_ = ChromiumBrowser::start(desktop(), options);
        ASSERT_TRUE(browser_) << "chromium did not show its windows";
        ASSERT_TRUE(startTerminal(kNotes));
        ASSERT_NO_FATAL_FAILURE(startProgram());
        ASSERT_TRUE(openOnChromium());
        ASSERT_TRUE(waitForPeekList([](const List& list) { return titlesOf(list.tiles).contains(kPages.last()); }))
            << "the peek list never showed the tabs";
        ASSERT_TRUE(cancel());
    }

    // Opens a session and selects the Chromium tile, which has its strips read.
    bool openOnChromium()
    {
        if (!panel_->open()) {
            ADD_FAILURE() << "Super+Tab did not show the panel";
            return false;
        }
        if (!panel_->selectApplication(kChromium)) {
            ADD_FAILURE() << "no Chromium tile";
            return false;
        }
        return true;
    }
    std::optional<List> waitForPeekList(const std::function<bool(const List&)>& accepted)
    {
        return panel_->waitForList([&](const List& list) { return !isGrid(list) && accepted(list); });
    }
    // Ends a session without switching.
    bool cancel()
    {
        panel_->tap(kEscape);
        desktop().release(x(kCommand));
        return desktop().waitUntil([&] { return !panel_->shown(); });
    }
    // The program answers and has not ended.
    void expectRunning()
    {
        EXPECT_FALSE(program_->exitStatus()) << "pavrelle ended:\n" << program_->errorOutput().toStdString();
        EXPECT_TRUE(program_->waitUntilIdle(desktop())) << "pavrelle does not answer";
    }

    QString titleOfWindow(xcb_window_t window)
    {
        for (const auto& c : desktop().clients()) {
            if (c.window == window)
                return c.title.value_or(QString());
        }
        return {};
    }

    static inline const QString kChromium = QStringLiteral("Chromium");
    static inline const QString kNotes = QStringLiteral("Notes");
    static inline const QStringList kPages{"Alpha page", "Beta page", "Omega page"};
    static inline const QStringList kSecondPages{"Second window"};
    // What Chromium adds to the title of the tab in front to title its window.
    static inline const QString kTitleEnd = QStringLiteral(" - Chromium");

    std::unique_ptr<ChromiumBrowser> browser_;
};

TEST_F(ChromiumFaultTest, ChromiumStoppedDuringAScanKeepsItsRowsAndThePanelOpening)
{
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    const auto showsItsRows = [](const List& list) {
        const QStringList titles = titlesOf(list.tiles);
        return titles.contains(kPages[1]) && titles.contains(kSecondPages[0]);
    };
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // The first round stops it as the session has its strips read; the second opens a
        // session on a browser already stopped.
        ASSERT_TRUE(openOnChromium());
        if (round == 0) {
            ASSERT_EQ(kill(browser_->pid(), SIGSTOP), 0);
        }
        // A scan of a browser that does not answer finds no strip, which leaves the rows read
        // before as they were.
        EXPECT_TRUE(waitForPeekList(showsItsRows)) << "its windows' rows are gone";
        // Committing a tab it cannot select still ends the session.
        ASSERT_TRUE(panel_->selectRow(kPages[1]));
        desktop().release(x(kCommand));
        EXPECT_TRUE(desktop().waitUntil([&] { return !panel_->shown(); })) << "the session did not end";
        EXPECT_TRUE(panel_->open()) << "the panel did not open beside a browser that does not answer";
        EXPECT_TRUE(panel_->waitForTiles([](const Tiles& t) { return lists(t, kNotes) && lists(t, kChromium); }));
        ASSERT_TRUE(cancel());
    }
    expectRunning();

    // Going on again, it is driven as before.
    ASSERT_EQ(kill(browser_->pid(), SIGCONT), 0);
    ASSERT_TRUE(openOnChromium());
    ASSERT_TRUE(waitForPeekList(showsItsRows));
    ASSERT_TRUE(panel_->selectRow(kPages.last()));
    desktop().release(x(kCommand));
    EXPECT_TRUE(desktop().waitUntil([&] { return !panel_->shown() && titleOfWindow(browser_->window().window) == kPages.last() + kTitleEnd; }))
        << "the tab chosen after it went on again is not in front: " << titleOfWindow(browser_->window().window).toStdString();
    expectRunning();
}

TEST_F(ChromiumFaultTest, ChromiumKilledDuringAScanLeavesTheNextSessionsRight)
{
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    ASSERT_TRUE(openOnChromium());
    ASSERT_EQ(kill(browser_->pid(), SIGKILL), 0);
    ASSERT_TRUE(cancel());
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(panel_->open()) << "Super+Tab did not show the panel";
        const auto tiles = panel_->waitForTiles([](const Tiles& t) { return lists(t, kNotes) && !lists(t, kChromium); });
        EXPECT_TRUE(tiles) << "the killed browser is still listed";
        ASSERT_TRUE(cancel());
    }
    expectRunning();
}
