/*
 * Drives a real Chromium through its accessibility tree and checks that opening and closing tabs
 * through the navigation actions changes the tab strip as asked. A test starts a browser with
 * named pages, reads a tab or group from the strip, wraps it in a switcher row and hands that row
 * to the actions, whose answer comes through a callback. Results are then read from the strip
 * again, by title, position, label or element, mostly by polling because the browser changes some
 * time after a command returns. The platform services are installed globally for the length of one
 * test, so they must be in place before the actions are built and withdrawn only after these are
 * gone.
 */
#include "desktop/support/ChromiumBrowser.h"
#include "desktop/support/DesktopTest.h"

#include "browser/AccessibilityNavigationActions.h"
#include "browserdata/BrowserInfoProvider.h"
#include "platform/sim/CapturingLog.h"
#include "platform/sim/SimSound.h"
#include "platform/x11/WindowElement.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11Workspace.h"
#include "windows/Log.h"

using namespace platform;
using platform::x11::WindowElement;
using Kind = BrowserNavigationTarget::Kind;

// Opening and closing tabs of Chromium's own windows through the navigation actions, as the
// switcher's commands do.
class TabOpenCloseTest : public DesktopTest {
protected:
    void SetUp() override
    {
        // The base comes first because the desktop it prepares is used by the next lines. The bus
        // and accessibility have to be on before a browser starts, which happens later, in the
        // test body.
        DesktopTest::SetUp();
        ASSERT_TRUE(desktop().startSessionBus());
        ASSERT_TRUE(desktop().turnAccessibilityOn());
        Accessibility::install(&ax);
        SystemLog::install(&log);
        Log::resetForTesting();
        Sound::install(&sound);
        Workspace::install(&workspace);
        // The actions get the same strip reader that targets() uses, so the elements they answer
        // with can be compared with those the test reads itself.
        actions = std::make_unique<AccessibilityNavigationActions>(&BrowserInfoProvider::stripTargets);
    }
    void TearDown() override
    {
        // The actions go first, while the services they may use are still installed.
        actions.reset();
        // Before its desktop and bus go.
        browser.reset();
        // What was installed are the addresses of this fixture's members, which die with the
        // fixture. Each is taken out again here, so that no later test meets a dangling pointer.
        Workspace::install(nullptr);
        Sound::install(nullptr);
        SystemLog::install(nullptr);
        Accessibility::install(nullptr);
        DesktopTest::TearDown();
    }

    // A failed assertion here returns from this helper only, so tests call it inside
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void startBrowser(const QStringList& pages)
    {
        browser = ChromiumBrowser::start(desktop(), {.pages = pages});
        ASSERT_TRUE(browser) << "chromium did not show its window";
        window = WindowElement::window(browser->pid(), browser->window().window);
        ASSERT_TRUE(waitForTitles(window, pages));
    }

    QList<BrowserNavigationTarget> targets(const Element& w)
    {
        // A strip that cannot be read counts as an empty one. Polling callers then simply try
        // again, but an empty result alone does not prove that the tabs are gone.
        return BrowserInfoProvider::stripTargets(w).value_or(QList<BrowserNavigationTarget>());
    }
    QList<BrowserNavigationTarget> tabs(const Element& w)
    {
        QList<BrowserNavigationTarget> found;
        for (const BrowserNavigationTarget& target : targets(w)) {
            if (target.kind == Kind::tab)
                found.append(target);
        }
        return found;
    }
    QStringList tabTitles(const Element& w)
    {
        QStringList titles;
        for (const BrowserNavigationTarget& target : tabs(w))
            titles.append(target.title);
        return titles;
    }
    // Chromium builds its tree and loads background tabs after its window shows.
    bool waitForTitles(const Element& w, const QStringList& titles)
    {
        // The whole list must match, in order and number: one tab too many, or one still without
        // its title, keeps the wait going.
        return desktop().waitUntil([&] { return tabTitles(w) == titles; });
    }
    // The first target of the kind with this title; any group when the title is empty.
    std::optional<BrowserNavigationTarget> target(const Element& w, const QString& title, Kind kind = Kind::tab)
    {
        for (const BrowserNavigationTarget& t : targets(w)) {
            if (t.kind == kind && (t.title == title || (kind == Kind::group && title.isEmpty())))
                return t;
        }
        return std::nullopt;
    }

    // The switcher's row of the window, or of one of its tabs or groups.
    WindowItem row(const Element& w, std::optional<BrowserNavigationTarget> t = std::nullopt)
    {
        WindowItem item;
        // The window must still exist, as its number is taken without a check. The number is the X
        // window's, so a test can compare a row's id with the browser's window.
        item.id = *ax.windowNumber(w);
        item.pid = browser->pid();
        item.bundleID = QStringLiteral("org.chromium.Chromium");
        item.appName = QStringLiteral("Chromium");
        item.element = w;
        // Without a target the row stands for the whole window, and a new tab goes to the end of
        // the strip. With a tab or group it goes beside that tab or into that group.
        item.browserTarget = std::move(t);
        return item;
    }

    std::optional<WindowItem> newTab(const WindowItem& item)
    {
        // Two layers: the outer optional tells whether the callback has run, the inner one whether
        // a tab was made. An answer of "no tab" thus ends the wait at once, while silence runs
        // into the time limit and fails the test. Both return nullopt.
        std::optional<std::optional<WindowItem>> answer;
        actions->newTab(item, [&](std::optional<WindowItem> made) { answer = std::move(made); });
        EXPECT_TRUE(desktop().waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::nullopt);
    }
    bool closeTab(const WindowItem& item)
    {
        // Empty until the callback runs, so that an answer of false is told apart from no answer
        // yet.
        std::optional<bool> answer;
        actions->closeTab(item, [&](bool closed) { answer = closed; });
        EXPECT_TRUE(desktop().waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(false);
    }

    bool isSelected(const Element& tab)
    {
        // A selected tab has the number 1 as its value. A failed read or a value of another type
        // counts as not selected, which keeps a wait polling.
        const AXRead read = ax.copy(tab, "AXValue");
        const double* on = read.value ? std::get_if<double>(&*read.value) : nullptr;
        return on && *on == 1.0;
    }
    QString role(const Element& e)
    {
        const AXRead read = ax.copy(e, "AXRole");
        const QString* s = read.value ? std::get_if<QString>(&*read.value) : nullptr;
        return s ? *s : QString();
    }
    // The application's children of a role: its open menus, its windows and bubbles.
    QList<Element> applicationChildren(const QString& wanted)
    {
        QList<Element> found;
        const AXRead read = ax.copy(ax.application(browser->pid()), "AXChildren");
        for (const Element& e : read.value ? std::get<QList<Element>>(*read.value) : QList<Element>{}) {
            if (role(e) == wanted)
                found.append(e);
        }
        return found;
    }
    QList<Element> menus() { return applicationChildren("AXMenu"); }
    std::optional<Element> menuItem(const Element& menu, const QString& title)
    {
        // The title must match the menu's text exactly, so it depends on the language Chromium
        // runs in.
        const AXRead read = ax.copy(menu, "AXChildren");
        for (const Element& e : read.value ? std::get<QList<Element>>(*read.value) : QList<Element>{}) {
            const AXRead name = ax.copy(e, "AXTitle");
            if (name.value && std::get<QString>(*name.value) == title)
                return e;
        }
        return std::nullopt;
    }
    // Opens the tab's context menu and waits for it.
    std::optional<Element> showMenu(const Element& tab)
    {
        // cannotComplete is accepted too, since what decides is whether a menu appears in the wait
        // below.
        const AXError shown = ax.perform(tab, "AXShowMenu");
        EXPECT_TRUE(shown == AXError::success || shown == AXError::cannotComplete);
        std::optional<Element> menu;
        desktop().waitUntil([&] {
            const QList<Element> open = menus();
            // Takes the first open menu of the whole application without asking which tab it
            // belongs to, so no other menu may be open when this is called.
            menu = open.isEmpty() ? std::nullopt : std::optional(open.first());
            return menu.has_value();
        });
        return menu;
    }
    // Puts the tab into a new group and names the group, as a person does in its editor
    // (Chromium on Linux calls a group "unnamed group" or "group NAME").
    void groupTab(const QString& title, const QString& name, const QList<uint8_t>& nameKeys)
    {
        const std::optional<BrowserNavigationTarget> tab = target(window, title);
        ASSERT_TRUE(tab);
        const std::optional<Element> menu = showMenu(tab->element);
        ASSERT_TRUE(menu);
        const std::optional<Element> add = menuItem(*menu, "Add tab to new group");
        ASSERT_TRUE(add);
        // Counted before the press: the group's editor shows as one more window of the
        // application, next to those already there.
        const qsizetype windows = applicationChildren("AXWindow").size();
        ASSERT_EQ(ax.perform(*add, "AXPress"), AXError::success);
        ASSERT_TRUE(desktop().waitUntil([&] { return applicationChildren("AXWindow").size() > windows; }));
        // The editor has the keyboard, in its title field; Escape closes it.
        constexpr uint8_t kEscape = 9;
        // With no name keys only Escape is sent, and the group stays unnamed.
        for (uint8_t key : nameKeys + QList<uint8_t>{kEscape}) {
            desktop().press(key);
            desktop().release(key);
        }
        // `name` is the group as Chromium calls it, not the text typed: typing "work" gives "group
        // work", and the label must then contain "Part of group work".
        ASSERT_TRUE(desktop().waitUntil([&] { return labelOf(tab->element).contains("Part of " + name); }));
    }
    QList<BrowserNavigationTarget> targetsOfKind(Kind kind)
    {
        QList<BrowserNavigationTarget> found;
        for (const BrowserNavigationTarget& t : targets(window)) {
            if (t.kind == kind)
                found.append(t);
        }
        return found;
    }
    QStringList notices() { return log.messages("navigation"); }
    void select(const Element& tab)
    {
        // A successful press only says that the action was taken; the tab's selected state follows
        // later and is waited for.
        ASSERT_EQ(ax.perform(tab, "AXPress"), AXError::success);
        ASSERT_TRUE(desktop().waitUntil([&] { return isSelected(tab); }));
    }
    qsizetype indexOf(const Element& w, const Element& tab)
    {
        const QList<BrowserNavigationTarget> now = tabs(w);
        // Compares elements, not titles, since several new tabs can share one title. Groups are
        // not counted, as tabs() leaves them out. A tab not in the strip yet gives -1, which
        // equals no expected position, so a wait goes on.
        for (qsizetype i = 0; i < now.size(); ++i) {
            if (now[i].element == tab)
                return i;
        }
        return -1;
    }
    // The tab's own label, which names its group.
    QString labelOf(const Element& tab)
    {
        const AXRead read = ax.copy(tab, "AXTitle");
        const QString* s = read.value ? std::get_if<QString>(&*read.value) : nullptr;
        return s ? *s : QString();
    }

    x11::X11Accessibility ax;
    sim::CapturingLog log;
    sim::SimSound sound;
    x11::X11Workspace workspace{x11::DesktopFiles(QStringList{})};
    std::unique_ptr<AccessibilityNavigationActions> actions;
    std::unique_ptr<ChromiumBrowser> browser;
    // The window the browser opened with, set by startBrowser. A test that makes a second window
    // needs an element of its own for it.
    Element window;
};

TEST_F(TabOpenCloseTest, ANewTabOnAWindowRowIsAddedAndSelectedWhenActivated)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser({"Alpha page", "Beta page"}));
    // Twice: the second press finds the strip's button again after the strip changed.
    for (qsizetype count : {3, 4}) {
        // The strip starts with two tabs, so it holds 3 after the first round and 4 after the
        // second.
        SCOPED_TRACE(count);
        const std::optional<WindowItem> made = newTab(row(window));
        ASSERT_TRUE(made) << notices().join('\n').toStdString();
        ASSERT_TRUE(made->browserTarget);
        EXPECT_EQ(made->browserTarget->kind, Kind::tab);
        EXPECT_EQ(made->id, browser->window().window);
        QList<BrowserNavigationTarget> now;
        ASSERT_TRUE(desktop().waitUntil([&] { return (now = tabs(window)).size() == count; }));
        EXPECT_EQ(now.last().element, made->browserTarget->element) << "the strip's button adds at the end";

        // The switcher goes to the tab that came.
        select(now.first().element);
        // The first tab was selected just before, so the new tab's selection now comes from this
        // call and not from its creation.
        actions->activate(*made);
        EXPECT_TRUE(desktop().waitUntil([&] { return isSelected(made->browserTarget->element); }))
            << notices().join('\n').toStdString();
    }
    EXPECT_TRUE(menus().isEmpty());
}

TEST_F(TabOpenCloseTest, ANewTabOnATabRowOpensBesideIt)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser({"Alpha page", "Beta page", "Gamma page"}));
    // Positions count from 0. Alpha is at 0, so its new tab lands at 1 and pushes Gamma from 2 to
    // 3; Gamma's new tab then lands at 4.
    for (const auto& [title, at] : {std::pair{"Alpha page", 1}, std::pair{"Gamma page", 4}}) {
        SCOPED_TRACE(title);
        const std::optional<WindowItem> made = newTab(row(window, target(window, title)));
        ASSERT_TRUE(made) << notices().join('\n').toStdString();
        // `at = at` copies the structured binding into a variable of the lambda, as not every
        // compiler lets a default capture take one.
        EXPECT_TRUE(desktop().waitUntil([&, at = at] { return indexOf(window, made->browserTarget->element) == at; }));
        EXPECT_TRUE(made->peekMembers.empty());
        EXPECT_TRUE(desktop().waitUntil([&] { return menus().isEmpty(); })) << "the menu closed with its item";
    }
    EXPECT_TRUE(notices().isEmpty());
}

TEST_F(TabOpenCloseTest, ANewTabOnATabOfANamedGroupLandsInThatGroup)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser({"Alpha page", "Beta page", "Gamma page"}));
    // X keycodes, meaning physical keys: they spell "work" only on a layout that has these letters
    // there.
    constexpr uint8_t kW = 25, kO = 32, kR = 27, kK = 45;
    ASSERT_NO_FATAL_FAILURE(groupTab("Beta page", "group work", {kW, kO, kR, kK}));

    const std::optional<WindowItem> beside = newTab(row(window, target(window, "Beta page")));
    ASSERT_TRUE(beside) << notices().join('\n').toStdString();
    // Alpha is at 0 and the grouped Beta at 1, so the new tab belongs at 2, before Gamma.
    EXPECT_TRUE(desktop().waitUntil([&] { return indexOf(window, beside->browserTarget->element) == 2; }));
    EXPECT_TRUE(desktop().waitUntil([&] { return labelOf(beside->browserTarget->element).contains("Part of group work"); }));
}

TEST_F(TabOpenCloseTest, ANewTabOnAGroupRowLandsInTheGroupAlsoWhenItIsCollapsed)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser({"Alpha page", "Beta page", "Gamma page"}));
    ASSERT_NO_FATAL_FAILURE(groupTab("Beta page", "unnamed group", {}));
    // Reads the strip anew on each call, because a target's `collapsed` is a snapshot. The empty
    // title matches any group, and this window has just one.
    auto group = [&] { return target(window, QString(), Kind::group); };
    ASSERT_TRUE(desktop().waitUntil([&] { return group().has_value(); }));

    // An open group: beside its first tab.
    const std::optional<WindowItem> open = newTab(row(window, group()));
    ASSERT_TRUE(open) << notices().join('\n').toStdString();
    EXPECT_TRUE(desktop().waitUntil([&] { return labelOf(open->browserTarget->element).contains("Part of unnamed group"); }));

    // A collapsed group shows no tabs: its editor adds one.
    ASSERT_EQ(ax.perform(group()->element, "AXPress"), AXError::success);
    // The first call guards against a read that finds no group while the strip changes.
    ASSERT_TRUE(desktop().waitUntil([&] { return group() && group()->collapsed; }));
    const std::optional<WindowItem> collapsed = newTab(row(window, group()));
    ASSERT_TRUE(collapsed) << notices().join('\n').toStdString();
    EXPECT_TRUE(desktop().waitUntil([&] { return labelOf(collapsed->browserTarget->element).contains("Part of unnamed group"); }))
        << labelOf(collapsed->browserTarget->element).toStdString() << " in " << tabTitles(window).join(", ").toStdString();
    EXPECT_TRUE(applicationChildren("AXMenu").isEmpty());
}

TEST_F(TabOpenCloseTest, CloseClosesExactlyThatTab)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser({"Alpha page", "Beta page", "Gamma page"}));
    EXPECT_TRUE(closeTab(row(window, target(window, "Beta page"))));
    EXPECT_TRUE(waitForTitles(window, {"Alpha page", "Gamma page"}));
    // The selected tab too.
    select(target(window, "Gamma page")->element);
    EXPECT_TRUE(closeTab(row(window, target(window, "Gamma page"))));
    EXPECT_TRUE(waitForTitles(window, {"Alpha page"}));
    EXPECT_TRUE(notices().isEmpty());
}

TEST_F(TabOpenCloseTest, ClosingTheLastTabClosesTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser({"Alpha page"}));
    const xcb_window_t number = browser->window().window;
    EXPECT_TRUE(closeTab(row(window, target(window, "Alpha page"))));
    // Asks the desktop's list of windows, not the strip: an unreadable strip also looks empty and
    // would not prove that the window closed.
    EXPECT_TRUE(desktop().waitUntil([&] {
        const QList<x11::ClientInfo> clients = desktop().clients();
        return std::none_of(clients.begin(), clients.end(), [&](const x11::ClientInfo& c) { return c.window == number; });
    }));
}

TEST_F(TabOpenCloseTest, AMenuOfAnotherWindowIsLeftAlone)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser({"Alpha page", "Beta page", "Gamma page"}));
    const std::optional<Element> menu = showMenu(target(window, "Gamma page")->element);
    ASSERT_TRUE(menu);
    const std::optional<Element> move = menuItem(*menu, "Move tab to new window");
    ASSERT_TRUE(move);
    ASSERT_EQ(ax.perform(*move, "AXPress"), AXError::success);
    const auto second = desktop().waitForClient([](const x11::ClientInfo& c) { return c.title == "Gamma page - Chromium"; });
    ASSERT_TRUE(second);
    // Both windows belong to one process, so their menus appear in the same list of the
    // application's children.
    const Element other = WindowElement::window(browser->pid(), second->window);
    ASSERT_TRUE(waitForTitles(other, {"Gamma page"}));
    ASSERT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == second->window; }));

    // The other window's menu stays open through both commands on the first window.
    const std::optional<Element> left = showMenu(target(other, "Gamma page")->element);
    ASSERT_TRUE(left);
    EXPECT_TRUE(closeTab(row(window, target(window, "Beta page"))));
    EXPECT_TRUE(waitForTitles(window, {"Alpha page"}));
    // Comparing the element shows that it is the very same menu, neither closed nor replaced, and
    // that no second one is open.
    EXPECT_EQ(menus(), QList<Element>{*left});
    // While the other window's menu is open no tab can be made beside this one: the answer is
    // empty, and both strips stay as they were.
    EXPECT_FALSE(newTab(row(window, target(window, "Alpha page"))));
    EXPECT_EQ(menus(), QList<Element>{*left});
    EXPECT_TRUE(waitForTitles(window, {"Alpha page"}));
    EXPECT_TRUE(waitForTitles(other, {"Gamma page"}));
    // The list is compared whole, so this also shows that closing Beta left no notice and that the
    // refused new tab left exactly one.
    EXPECT_EQ(notices(), QStringList{"new tab: no new tab observed (org.chromium.Chromium)"});
}
