#include "desktop/support/ChromiumBrowser.h"
#include "desktop/support/Deadline.h"
#include "desktop/support/PanelDesktopTest.h"
#include "desktopdriver/VirtualKeys.h"

#include "browserdata/BrowserInfoProvider.h"
#include "platform/x11/WindowElement.h"
#include "platform/x11/X11Accessibility.h"

#include <QRegularExpression>

#include <algorithm>

using namespace platform;
using namespace VirtualKeys;
using platform::x11::ClientInfo;
using Kind = BrowserNavigationTarget::Kind;
using List = ProgramPanel::List;
using Tiles = ProgramPanel::Tiles;

namespace {

std::optional<ProgramAccessibility::Tile> selectedOf(const Tiles& tiles)
{
    const int index = ProgramAccessibility::selectedIndex(tiles);
    return index < 0 ? std::nullopt : std::optional(tiles[index]);
}

} // namespace

// The program on a desktop with Chromium open: two windows, a pinned tab, a named group and a
// collapsed one, driven with the keys a person types and read as a screen reader reads it.
class ChromiumSwitchTest : public PanelDesktopTest {
protected:
    void TearDown() override
    {
        browser_.reset();
        PanelDesktopTest::TearDown();
    }

    // Chromium with its two windows arranged, and its first window's strip readable.
    void startBrowser(bool accessibility = true)
    {
        ChromiumBrowser::Options options;
        options.pages = kPages;
        options.accessibility = accessibility;
        if (accessibility) {
            options.pinned = {0};
            options.groups = {{kWork, {2, 3}, false}, {kLater, {4}, true}};
            options.secondWindow = kSecondPages;
        }
        browser_ = ChromiumBrowser::start(desktop(), options);
        ASSERT_TRUE(browser_) << "chromium did not show its windows";
        window_ = x11::WindowElement::window(browser_->pid(), browser_->window().window);
        if (accessibility)
            ASSERT_TRUE(desktop().waitUntil([&] { return arranged(); })) << "the first window's strip is not arranged";
    }

    // A window's strip (the first window's when none is named) as the browser shows it now,
    // read straight over AT-SPI.
    std::optional<BrowserInfoProvider::Strip> strip(std::optional<xcb_window_t> window = std::nullopt)
    {
        return BrowserInfoProvider::scanStrip(
            window ? x11::WindowElement::window(browser_->pid(), *window) : window_, {},
            [&](const Element& e) {
                const AXRead read = ax_.copy(e, "AXChildren");
                const auto* list = read.value ? std::get_if<QList<Element>>(&*read.value) : nullptr;
                return list ? *list : QList<Element>{};
            },
            [&](const Element& e, const QString& attribute) -> std::optional<QString> {
                const AXRead read = ax_.copy(e, attribute);
                const QString* s = read.value ? std::get_if<QString>(&*read.value) : nullptr;
                return s ? std::optional(*s) : std::nullopt;
            },
            [&](const Element& e, const QString& attribute) { return ax_.copy(e, attribute).value; });
    }
    // Pinned, grouped, the collapsed group's tab hidden, and every page loaded.
    bool arranged()
    {
        const auto found = strip();
        if (!found)
            return false;
        QStringList titles;
        for (const BrowserTab& tab : found->tabs)
            titles.append(tab.title);
        return found->groups == QStringList{kWork, kLater} && titles == kShownTitles && found->tabs.first().pinned;
    }
    // The titles of the first window's selected tabs (SELECTED over AT-SPI) and of its
    // collapsed groups, read at once.
    struct StripState {
        QStringList selected;
        QStringList collapsed;
    };
    StripState stripState()
    {
        StripState state;
        if (const auto found = strip()) {
            for (const BrowserNavigationTarget& t : found->targets) {
                if (t.kind == Kind::tab && t.active)
                    state.selected.append(t.title);
                if (t.kind == Kind::group && t.collapsed)
                    state.collapsed.append(t.title);
            }
        }
        return state;
    }
    // The titles of a window's tabs in strip order, and its selected tab.
    QStringList tabTitles(xcb_window_t window)
    {
        QStringList titles;
        if (const auto found = strip(window)) {
            for (const BrowserTab& tab : found->tabs)
                titles.append(tab.title);
        }
        return titles;
    }
    std::optional<BrowserNavigationTarget> selectedTab(xcb_window_t window)
    {
        if (const auto found = strip(window)) {
            for (const BrowserNavigationTarget& t : found->targets) {
                if (t.kind == Kind::tab && t.active)
                    return t;
            }
        }
        return std::nullopt;
    }
    // The browser's children of a role: its open menus, its windows and bubbles.
    QList<Element> applicationChildren(const QString& wanted)
    {
        QList<Element> found;
        const AXRead read = ax_.copy(ax_.application(browser_->pid()), "AXChildren");
        for (const Element& e : read.value ? std::get<QList<Element>>(*read.value) : QList<Element>{}) {
            const AXRead role = ax_.copy(e, "AXRole");
            if (role.value && std::get<QString>(*role.value) == wanted)
                found.append(e);
        }
        return found;
    }
    bool isOpen(xcb_window_t window)
    {
        const QList<ClientInfo> clients = desktop().clients();
        return std::any_of(clients.begin(), clients.end(), [&](const ClientInfo& c) { return c.window == window; });
    }
    QString windowTitle(xcb_window_t window)
    {
        for (const ClientInfo& c : desktop().clients()) {
            if (c.window == window)
                return c.title.value_or(QString());
        }
        return {};
    }
    // The first window shows this tab: its title says so and its strip has it selected.
    bool showsTab(const QString& title)
    {
        return windowTitle(browser_->window().window) == title + QStringLiteral(" - Chromium")
               && stripState().selected == QStringList{title};
    }

    // Waits until the session has ended on the first window showing the tab titled `title`.
    bool committedTo(const QString& title)
    {
        if (desktop().waitUntil([&] { return !panel_->shown() && showsTab(title); }))
            return true;
        ADD_FAILURE() << "selected: " << stripState().selected.join(", ").toStdString() << "; the program wrote:\n"
                      << program_->errorOutput().toStdString();
        return false;
    }
    // Opens a session and searches for `text`; true once the row titled `title` is selected.
    bool search(const QString& text, const QString& title)
    {
        if (!panel_->open())
            return false;
        panel_->tap(kF);
        desktop().release(x(kCommand));
        panel_->type(text);
        return panel_->waitForList([&](const List& list) {
            const auto selected = selectedOf(list.tiles);
            return selected && titleOf(*selected) == title;
        }).has_value();
    }
    // Opens a session on the Chromium tile and waits for its peek list to show `title`.
    std::optional<List> chromiumPeekList(const QString& title)
    {
        if (!panel_->open()) {
            ADD_FAILURE() << "Super+Tab did not show the panel";
            return std::nullopt;
        }
        if (!panel_->selectApplication(kChromium)) {
            ADD_FAILURE() << "no Chromium tile: " << ProgramPanel::describe(panel_->waitForTiles([](const Tiles&) { return true; })).toStdString();
            return std::nullopt;
        }
        return panel_->waitForList([&](const List& list) { return titlesOf(list.tiles).contains(title); });
    }
    // Opens sessions on the Chromium tile until its peek list, once it shows `title`, is taken
    // by `accepted`: the program learns what happened in the browser a moment after it did,
    // and an open session keeps the order of its rows.
    bool nextSessionShows(const QString& title, const std::function<bool(const List&)>& accepted)
    {
        const Deadline deadline(VirtualDesktop::kWait);
        std::optional<List> peek;
        while (!deadline.passed()) {
            peek = chromiumPeekList(title);
            const bool shown = peek && accepted(*peek);
            if (!cancel() || shown)
                return shown;
        }
        ADD_FAILURE() << "the peek list shows " << (peek ? titlesOf(peek->tiles).join(" | ").toStdString() : "nothing");
        return false;
    }
    // Ends a session without switching.
    bool cancel()
    {
        panel_->tap(kEscape);
        desktop().release(x(kCommand));
        return desktop().waitUntil([&] { return !panel_->shown(); });
    }
    // The program, once its keys are claimed, with the first window in front as when a person
    // works in the browser.
    void startProgramWithBrowserInFront(const QHash<QString, bool>& settings = {})
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(settings));
        ASSERT_TRUE(panel_->open());
        ASSERT_TRUE(cancel());
        ASSERT_TRUE(raiseBrowser());
    }
    // Brings the first window to the front as a click on it would.
    bool raiseBrowser()
    {
        return ax_.perform(window_, "AXRaise") == AXError::success
               && desktop().waitUntil([&] { return desktop().activeWindow() == browser_->window().window; });
    }

    static inline const QString kChromium = QStringLiteral("Chromium");
    static inline const QString kWork = QStringLiteral("Work"), kLater = QStringLiteral("Later");
    static inline const QStringList kPages{"Pinned notes", "Alpha page", "Work plan", "Work budget", "Later reading", "Omega page"};
    // The strip's tabs while the group "Later" is collapsed.
    static inline const QStringList kShownTitles{"Pinned notes", "Alpha page", "Work plan", "Work budget", "Omega page"};
    static inline const QStringList kSecondPages{"Second window", "Zeta page"};
    static inline const QString kTreeOrder = QStringLiteral("PavrelleTreeRecencyOrder");

    x11::X11Accessibility ax_;
    std::unique_ptr<ChromiumBrowser> browser_;
    Element window_;
};

TEST_F(ChromiumSwitchTest, ThePeekListShowsTheTabsAndGroupsInStripOrder)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser());
    // In strip order, with the group rows (the other order lists tabs only, by recency).
    ASSERT_NO_FATAL_FAILURE(startProgram({{kTreeOrder, false}}));
    const auto peek = chromiumPeekList(QStringLiteral("Omega page"));
    ASSERT_TRUE(peek);
    const QStringList titles = titlesOf(peek->tiles);
    // The first window: the pinned tab named without its state, the named group before its
    // tabs, the collapsed group without its hidden tab; then the second window's tabs.
    const QStringList first{"Pinned notes", "Alpha page", "Work", "Work plan", "Work budget", "Later", "Omega page"};
    const qsizetype at = titles.indexOf(first.first());
    ASSERT_GE(at, 0) << titles.join(" | ").toStdString();
    EXPECT_EQ(titles.mid(at, first.size()), first);
    EXPECT_EQ(titles.size(), first.size() + kSecondPages.size()) << titles.join(" | ").toStdString();
    for (const QString& page : kSecondPages)
        EXPECT_TRUE(titles.contains(page)) << page.toStdString();
    EXPECT_FALSE(titles.contains(QStringLiteral("Later reading")));

    // The tabs of the named group say so; the others do not.
    for (const auto& tile : peek->tiles) {
        const QStringList parts = tile.name.split(QStringLiteral(", "));
        const bool grouped = titleOf(tile) == QStringLiteral("Work plan") || titleOf(tile) == QStringLiteral("Work budget");
        EXPECT_EQ(parts.mid(1).filter(QRegularExpression(QStringLiteral("\\bWork$"))).size(), grouped ? 1 : 0)
            << tile.name.toStdString();
    }
}

TEST_F(ChromiumSwitchTest, ASearchFindsATabByItsTitleAndCommittingSelectsIt)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(showsTab(QStringLiteral("Pinned notes")));
    ASSERT_TRUE(search(QStringLiteral("budget"), QStringLiteral("Work budget"))) << "the search did not find the tab";
    panel_->tap(kReturn);
    EXPECT_TRUE(committedTo(QStringLiteral("Work budget")));
    EXPECT_EQ(desktop().activeWindow(), browser_->window().window);

    // Again from the peek list, so that a selection that only works from the window's first
    // tab is caught.
    ASSERT_TRUE(chromiumPeekList(QStringLiteral("Omega page")));
    ASSERT_TRUE(panel_->selectRow(QStringLiteral("Omega page")));
    desktop().release(x(kCommand));
    EXPECT_TRUE(committedTo(QStringLiteral("Omega page")));
}

TEST_F(ChromiumSwitchTest, CommittingTheCollapsedGroupExpandsItAndSelectsItsTab)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser());
    // The tab of a collapsed group is hidden, so the group's own row stands for it: group rows
    // are listed in strip order only.
    ASSERT_NO_FATAL_FAILURE(startProgram({{kTreeOrder, false}}));
    // A read of the strip that a slowed browser does not answer in time finds nothing: ask
    // again.
    ASSERT_TRUE(desktop().waitUntil([&] { return stripState().collapsed == QStringList{kLater}; }))
        << "the group " << kLater.toStdString() << " is not collapsed";
    ASSERT_TRUE(search(QStringLiteral("later"), kLater)) << "the search did not find the group";
    panel_->tap(kReturn);
    EXPECT_TRUE(committedTo(QStringLiteral("Later reading")));
    EXPECT_TRUE(stripState().collapsed.isEmpty());
}

TEST_F(ChromiumSwitchTest, TabsSelectedInTheBrowserAreSeenByTheNextSession)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // A session reads the window, and the program watches it from then on.
    ASSERT_TRUE(chromiumPeekList(QStringLiteral("Alpha page")));
    ASSERT_TRUE(cancel());

    // Ctrl+Tab twice: the second change must be seen as well as the first. The tab in front
    // leads the browser's rows, before the one visited before it.
    QStringList visited{QStringLiteral("Pinned notes")};
    for (const QString& title : {QStringLiteral("Alpha page"), QStringLiteral("Work plan")}) {
        SCOPED_TRACE(title.toStdString());
        ASSERT_TRUE(raiseBrowser());
        desktop().chord({x(kControl)}, x(kTab));
        ASSERT_TRUE(desktop().waitUntil([&] { return showsTab(title); }));
        visited.prepend(title);
        EXPECT_TRUE(nextSessionShows(kPages[1], [&](const List& peek) { return titlesOf(peek.tiles).mid(0, visited.size()) == visited; }));
    }
    // The History tile, first in the grid, offers the place visited before the one in front.
    ASSERT_TRUE(panel_->open());
    ASSERT_TRUE(panel_->selectIndex(0));
    EXPECT_TRUE(panel_->waitForList([&](const List& list) {
        return !isGrid(list) && !list.tiles.isEmpty() && titleOf(list.tiles.first()) == QStringLiteral("Alpha page");
    })) << "the History tile does not offer it first";
}

TEST_F(ChromiumSwitchTest, ATabClosedInTheBrowserIsGoneFromTheNextSession)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(chromiumPeekList(QStringLiteral("Alpha page")));
    ASSERT_TRUE(cancel());

    ASSERT_TRUE(raiseBrowser());
    desktop().chord({x(kControl)}, x(kTab));
    ASSERT_TRUE(desktop().waitUntil([&] { return showsTab(QStringLiteral("Alpha page")); }));
    desktop().chord({x(kControl)}, x(kW));
    ASSERT_TRUE(desktop().waitUntil([&] {
        const auto found = strip();
        return found && found->tabs.size() == kShownTitles.size() - 1;
    }));
    EXPECT_TRUE(nextSessionShows(QStringLiteral("Omega page"), [](const List& peek) {
        const QStringList titles = titlesOf(peek.tiles);
        return !titles.contains(QStringLiteral("Alpha page")) && titles.contains(QStringLiteral("Pinned notes"));
    }));
}

TEST_F(ChromiumSwitchTest, ABrowserWithoutItsAccessibilityFlagSwitchesAsAWindowAndIsLoggedOnce)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser(false));
    const auto notes = startTerminal(QStringLiteral("Notes"));
    ASSERT_TRUE(notes);
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const QString logged = QStringLiteral("has its accessibility off");
    // Twice round, to Chromium and back to Notes: the window switches each time, and the line
    // is written once.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (const auto& [name, window] : {std::pair{kChromium, browser_->window().window}, std::pair{*notes->title, notes->window}}) {
            ASSERT_TRUE(panel_->open());
            ASSERT_TRUE(panel_->selectApplication(name));
            desktop().release(x(kCommand));
            EXPECT_TRUE(desktop().waitUntil([&, window = window] { return !panel_->shown() && desktop().activeWindow() == window; }))
                << name.toStdString();
        }
        EXPECT_TRUE(desktop().waitUntil([&] { return program_->errorOutput().contains(logged); }));
    }
    const QString output = program_->errorOutput();
    EXPECT_EQ(output.count(logged), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("pid %1").arg(browser_->pid()))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("--force-renderer-accessibility"))) << output.toStdString();
}

TEST_F(ChromiumSwitchTest, AfterATabVisitThePreviousApplicationIsOneSuperTabAway)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser());
    const auto notes = startTerminal(QStringLiteral("Notes"));
    ASSERT_TRUE(notes);
    const auto terminal = startTerminal(QStringLiteral("Terminal"));
    ASSERT_TRUE(terminal);
    ASSERT_NO_FATAL_FAILURE(startProgram());

    // Chromium, on a tab chosen in the panel; then Notes; then Terminal.
    ASSERT_TRUE(search(QStringLiteral("alpha"), QStringLiteral("Alpha page")));
    panel_->tap(kReturn);
    ASSERT_TRUE(committedTo(QStringLiteral("Alpha page")));
    for (const auto& next : {*notes, *terminal}) {
        ASSERT_TRUE(panel_->open());
        ASSERT_TRUE(panel_->selectApplication(*next.title));
        desktop().release(x(kCommand));
        ASSERT_TRUE(desktop().waitUntil([&] { return !panel_->shown() && desktop().activeWindow() == next.window; }));
    }
    // From Terminal, one Super+Tab goes back to Notes, not to Chromium.
    ASSERT_TRUE(panel_->open());
    desktop().release(x(kCommand));
    EXPECT_TRUE(desktop().waitUntil([&] { return !panel_->shown() && desktop().activeWindow() == notes->window; }))
        << "went to " << windowTitle(desktop().activeWindow()).toStdString();
}

// Super+T on a row: the session ends on the tab that came, in the window and place the row
// stands for.
TEST_F(ChromiumSwitchTest, TheNewTabCommandOpensATabWhereTheRowIsAndSwitchesToIt)
{
    struct Case {
        const char* what;
        // Found by a search when present (Super is up then); else picked in the peek list with
        // the browser in front.
        QString search;
        QString row;
        bool secondWindow;
        // The tabs of the window afterwards, the new one named "New Tab".
        QStringList tabs;
        QString group;
    };
    // A browser window whose tabs are known is offered as a row of its own only by a search.
    const QList<Case> cases{
        {"a window row", QStringLiteral("second"), QStringLiteral("Second window"), true,
         {"Second window", "Zeta page", "New Tab"}, {}},
        {"a tab of a named group", {}, QStringLiteral("Work plan"), false,
         {"Pinned notes", "Alpha page", "Work plan", "New Tab", "Work budget", "Omega page"}, kWork},
    };
    ASSERT_NO_FATAL_FAILURE(startBrowser());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const xcb_window_t window = c.secondWindow ? browser_->secondWindow()->window : browser_->window().window;
        if (c.search.isEmpty()) {
            ASSERT_TRUE(raiseBrowser());
            ASSERT_TRUE(chromiumPeekList(c.row));
            ASSERT_TRUE(panel_->selectRow(c.row));
            panel_->tap(kT);
        } else {
            ASSERT_TRUE(search(c.search, c.row));
            desktop().chord({x(kCommand)}, x(kT));
        }

        EXPECT_TRUE(desktop().waitUntil([&] {
            const auto selected = selectedTab(window);
            return !panel_->shown() && tabTitles(window) == c.tabs && selected && selected->title == QStringLiteral("New Tab")
                   && desktop().activeWindow() == window;
        })) << "tabs: " << tabTitles(window).join(", ").toStdString() << "; the program wrote:\n"
            << program_->errorOutput().toStdString();
        const auto made = selectedTab(window);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->groupName.value_or(QString()), c.group);
        // The visit is noted: the next session offers the new tab first.
        EXPECT_TRUE(nextSessionShows(QStringLiteral("New Tab"), [](const List& peek) {
            return !peek.tiles.isEmpty() && titleOf(peek.tiles.first()) == QStringLiteral("New Tab");
        }));
    }
}

// Super+T on the row of a collapsed group, whose tabs the strip does not show: the group's
// editor adds the tab, and goes with the session.
TEST_F(ChromiumSwitchTest, TheNewTabCommandOnACollapsedGroupAddsATabInsideIt)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser());
    // Group rows are listed in strip order only.
    ASSERT_NO_FATAL_FAILURE(startProgramWithBrowserInFront({{kTreeOrder, false}}));
    const qsizetype windows = applicationChildren(QStringLiteral("AXWindow")).size();
    ASSERT_TRUE(chromiumPeekList(kLater));
    ASSERT_TRUE(panel_->selectRow(kLater));
    panel_->tap(kT);
    const xcb_window_t window = browser_->window().window;
    EXPECT_TRUE(desktop().waitUntil([&] {
        const auto selected = selectedTab(window);
        return !panel_->shown() && selected && selected->title == QStringLiteral("New Tab") && selected->groupName == kLater;
    })) << "tabs: " << tabTitles(window).join(", ").toStdString() << "; the program wrote:\n"
        << program_->errorOutput().toStdString();
    EXPECT_TRUE(desktop().waitUntil([&] { return applicationChildren(QStringLiteral("AXWindow")).size() == windows; }))
        << "the group's editor stays open";
    EXPECT_TRUE(applicationChildren(QStringLiteral("AXMenu")).isEmpty());
}

// Super+W on tab rows: each closes exactly its tab and the panel stays open without it; the
// last tab of a window takes its window with it, as in the browser.
TEST_F(ChromiumSwitchTest, TheCloseCommandClosesTheRowsTabAndThePanelStaysOpen)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser());
    ASSERT_NO_FATAL_FAILURE(startProgramWithBrowserInFront());
    const xcb_window_t first = browser_->window().window, second = browser_->secondWindow()->window;
    ASSERT_TRUE(chromiumPeekList(QStringLiteral("Zeta page")));
    QStringList firstTabs = kShownTitles;
    QStringList secondTabs = kSecondPages;
    for (const QString& title : {QStringLiteral("Alpha page"), QStringLiteral("Omega page"), QStringLiteral("Zeta page"),
                                 QStringLiteral("Second window")}) {
        SCOPED_TRACE(title.toStdString());
        ASSERT_TRUE(panel_->selectRow(title));
        panel_->tap(kW);
        firstTabs.removeOne(title);
        secondTabs.removeOne(title);
        EXPECT_TRUE(panel_->waitForList([&](const List& peek) {
            const QStringList titles = titlesOf(peek.tiles);
            return !isGrid(peek) && !titles.contains(title) && titles.contains(QStringLiteral("Pinned notes"));
        })) << program_->errorOutput().toStdString();
        EXPECT_TRUE(desktop().waitUntil([&] { return tabTitles(first) == firstTabs; })) << tabTitles(first).join(", ").toStdString();
        if (secondTabs.isEmpty())
            EXPECT_TRUE(desktop().waitUntil([&] { return !isOpen(second); })) << "the emptied window stays";
        else
            EXPECT_TRUE(desktop().waitUntil([&] { return tabTitles(second) == secondTabs; }))
                << tabTitles(second).join(", ").toStdString();
        EXPECT_TRUE(panel_->shown());
    }
    EXPECT_TRUE(isOpen(first));
    EXPECT_FALSE(program_->errorOutput().contains(QStringLiteral("close tab:"))) << program_->errorOutput().toStdString();
}

// A menu of the browser is closed with the Escape key, which goes to whoever holds the keyboard:
// during a session that is the switcher, which the key would end while the menu stays. So the
// key is posted only once the switcher has let go of the keyboard.
TEST_F(ChromiumSwitchTest, EscapeForAMenuIsPostedOnlyWhenTheSwitcherDoesNotHoldTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser());
    ASSERT_NO_FATAL_FAILURE(startProgramWithBrowserInFront());
    const auto menus = [&] { return applicationChildren(QStringLiteral("AXMenu")); };
    ASSERT_TRUE(panel_->open());
    const auto found = strip();
    ASSERT_TRUE(found);
    const AXError shown = ax_.perform(found->targets[1].element, "AXShowMenu");
    ASSERT_TRUE(shown == AXError::success || shown == AXError::cannotComplete);
    QList<Element> open;
    ASSERT_TRUE(desktop().waitUntil([&] { return !(open = menus()).isEmpty(); }));

    // Twice: a key that slipped through would show by the second try at the latest.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(ax_.perform(open.first(), "AXCancel"), AXError::cannotComplete);
        EXPECT_TRUE(panel_->shown()) << "the key ended the session";
        EXPECT_EQ(menus(), open);
    }
    ASSERT_TRUE(cancel());
    // The program lets the keyboard go on its key thread a moment after the panel hides.
    EXPECT_TRUE(desktop().waitUntil([&] { return ax_.perform(open.first(), "AXCancel") == AXError::success; }));
    EXPECT_TRUE(desktop().waitUntil([&] { return menus().isEmpty(); }));
}
