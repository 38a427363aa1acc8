/*
 * Drives tab closing, context menu actions and the search for new tabs over an element tree held
 * in memory. The fixture fills the accessor record with lambdas that read `nodes` and log each
 * action in `calls`, so a test can check the order of actions as well as the outcome. Menus are
 * opened by work on a serial queue. A test therefore scripts `onShowMenu` first, starts the
 * action, calls advance so that the queued work runs, and only then reads the result.
 */
#include "browser/BrowserNewTab.h"
#include "browser/BrowserTabClose.h"

#include "support/SimDesktopTest.h"

// Closing a tab and using a context menu over a made-up tree: the accessor record stands for
// every accessibility call, and showing a menu is scripted per test.
namespace {

using platform::AXError;
using platform::Element;
using BrowserTabClose::Access;

// One element of the tree. An optional left empty stands for an attribute that the element does
// not have, and `press` is what AXPress on it returns. The tests fill nodes with designated
// initializers, which must follow the order of declaration, so moving a field breaks them.
struct Node {
    QString role;
    std::optional<QString> title;
    std::optional<QString> description;
    QList<Element> children;
    std::optional<Element> closeButton;
    std::optional<QRectF> frame;
    AXError press = AXError::success;
};

class BrowserTabCloseTest : public SimDesktopTest {
protected:
    BrowserTabCloseTest()
    {
        app = add({.role = "AXApplication"});
        // The tab is not linked below the window, because the tests hand it straight to the code
        // under test.
        tab = add({.role = "AXRadioButton", .title = "Mail", .frame = QRectF(100, 40, 200, 30)});
        nodes[app].children.append(add({.role = "AXWindow", .frame = QRectF(0, 0, 1000, 700)}));
        // The lambdas look into `nodes` when they are called, so changes that a test makes after
        // construction count. `value` returns a default Node for an unknown element and adds
        // nothing to the tree.
        access.children = [this](const Element& e) { return nodes.value(e).children; };
        access.string = [this](const Element& e, const QString& attribute) -> std::optional<QString> {
            const Node n = nodes.value(e);
            if (attribute == "AXRole")
                return n.role.isEmpty() ? std::nullopt : std::optional(n.role);
            return attribute == "AXTitle" ? n.title : attribute == "AXDescription" ? n.description : std::nullopt;
        };
        access.element = [this](const Element& e, const QString& attribute) {
            return attribute == "AXCloseButton" ? nodes.value(e).closeButton : std::nullopt;
        };
        access.perform = [this](const Element& e, const QString& action) {
            // The action is logged before its result is known, so failed presses show up as well.
            // An element without a title is logged by its role, as in “AXPress AXButton”.
            calls.append(action + " " + nodes.value(e).title.value_or(nodes.value(e).role));
            if (action == "AXShowMenu")
                return onShowMenu ? onShowMenu() : AXError::success;
            // Cancelling takes the element out of the application's children, which is how
            // openMenus() sees a menu close. Pressing an item leaves its menu in the tree.
            if (action == "AXCancel")
                nodes[app].children.removeAll(e);
            return action == "AXPress" ? nodes.value(e).press : AXError::success;
        };
        access.frame = [this](const Element& e) { return nodes.value(e).frame; };
        queue = platform::Dispatcher::shared().serial("test.navigation", platform::Qos::userInitiated);
    }

    Element add(const Node& node)
    {
        // Nodes are never removed from the hash, only from lists of children, so its size gives
        // each new element a fresh name.
        const Element e = desktop().addElement(40, QStringLiteral("node%1").arg(nodes.size()));
        nodes.insert(e, node);
        return e;
    }
    // A menu with these item titles, shown at `place` below the application.
    Element menu(const QStringList& items, QRectF place)
    {
        // Building a menu does not open it: it becomes visible when the caller appends it to the
        // application's children.
        const Element m = add({.role = "AXMenu", .title = "menu", .frame = place});
        for (const QString& item : items)
            nodes[m].children.append(add({.role = "AXMenuItem", .title = item}));
        return m;
    }
    void showsMenuAt(const QStringList& items, QRectF place, platform::Seconds after = 0, AXError result = AXError::success)
    {
        onShowMenu = [=, this] {
            // The menu joins the tree from the queue, not within the show action, so the code
            // under test has to wait for it. The values are copied into the lambda because it runs
            // after this function has returned. `result` is independent of the menu, which allows
            // an action that reports an error and still opens one.
            queue->asyncAfter(after, [=, this] { nodes[app].children.append(menu(items, place)); });
            return result;
        };
    }
    std::optional<bool> close()
    {
        // The result stays empty if the callback never runs, which sets “no answer” apart from an
        // answer of false. The callback writes to this local variable, so time must advance before
        // the function returns.
        std::optional<bool> result;
        BrowserTabClose::close(tab, app, queue, access, [&](bool pressed) { result = pressed; });
        advance(1);
        return result;
    }
    QList<Element> openMenus()
    {
        QList<Element> found;
        for (const Element& e : nodes.value(app).children) {
            if (nodes.value(e).role == "AXMenu")
                found.append(e);
        }
        return found;
    }

    QHash<Element, Node> nodes;
    Element app;
    Element tab;
    Access access;
    std::shared_ptr<platform::Queue> queue;
    std::function<AXError()> onShowMenu;
    QStringList calls;
    // Spans x 180 to 420 and y 60 to 360, so it overlaps the tab's frame of x 100 to 300 and y 40
    // to 70.
    const QRectF underTheTab{180, 60, 240, 300};
};

} // namespace

TEST_F(BrowserTabCloseTest, TheCloseButtonComesFirst)
{
    nodes[tab].closeButton = add({.role = "AXButton", .title = "close button"});
    EXPECT_EQ(close(), true);
    // The whole log is compared, which also proves that no menu was asked for after the successful
    // press.
    EXPECT_EQ(calls, QStringList{"AXPress close button"});
}

TEST_F(BrowserTabCloseTest, ACloseControlInsideGroupsOfTheTabIsPressedWhenTheButtonFails)
{
    nodes[tab].closeButton = add({.role = "AXButton", .title = "broken", .press = AXError::cannotComplete});
    const Element inner = add({.role = "AXGroup"});
    // The search has to pass over “Mute tab” and go down two groups. The control there has no
    // title, only a description, which matches after trimming and lower-casing.
    nodes[tab].children = {add({.role = "AXButton", .title = "Mute tab"}), add({.role = "AXGroup", .children = {inner}})};
    nodes[inner].children = {add({.role = "AXButton", .description = "  Close Tab\n"})};
    EXPECT_EQ(close(), true);
    EXPECT_EQ(calls, (QStringList{"AXPress broken", "AXPress AXButton"}));
}

TEST_F(BrowserTabCloseTest, AControlOutsideGroupsOrPastTheLimitIsNotFoundAndTheMenuCloses)
{
    // Two traps: a “Close” button below a list, which is not entered, and one that comes after
    // `closeControlLimit` static texts.
    const Element list = add({.role = "AXList"});
    nodes[list].children = {add({.role = "AXButton", .title = "Close"})};
    nodes[tab].children.append(list);
    for (int i = 0; i < BrowserTabClose::closeControlLimit; ++i)
        nodes[tab].children.append(add({.role = "AXStaticText"}));
    nodes[tab].children.append(add({.role = "AXButton", .title = "Close"}));
    // Chromium on Linux names the item with its key; the layer below has taken the key off.
    showsMenuAt({"New tab to the right", "Close"}, underTheTab, 0.1, AXError::cannotComplete);
    // The show action reports cannotComplete, yet the menu opens 0.1 seconds later and its item is
    // pressed, so this error must not end the wait. The traps are titled “Close” too; the log
    // tells them apart, since its only press comes after AXShowMenu.
    EXPECT_EQ(close(), true);
    EXPECT_EQ(calls, (QStringList{"AXShowMenu Mail", "AXPress Close"}));
}

// A menu of another window that is open before, or that opens while this one is awaited,
// is never pressed or closed.
TEST_F(BrowserTabCloseTest, OnlyTheMenuThatOpenedForTheTabIsUsed)
{
    const QRectF otherWindow(600, 400, 200, 200);
    struct Case {
        const char* name;
        bool openBefore;
        bool opensMeanwhile;
    };
    for (const Case& c : {Case{"open before", true, false}, Case{"opens meanwhile", false, true}}) {
        SCOPED_TRACE(c.name);
        calls.clear();
        // Drops the menu of the round before, so that `other` is the only one in the tree.
        nodes[app].children.removeIf([&](const Element& e) { return nodes.value(e).role == "AXMenu"; });
        const Element other = menu({"Close"}, otherWindow);
        if (c.openBefore)
            nodes[app].children.append(other);
        // The lambdas refer to variables of this round. That holds because advance(1) below runs
        // the queued work before the round ends, and the next round sets a new handler.
        onShowMenu = [&] {
            if (c.opensMeanwhile)
                queue->asyncAfter(0.02, [&] { nodes[app].children.append(other); });
            return AXError::success;
        };
        std::optional<bool> used;
        BrowserTabClose::contextAction(tab, app, queue, access, BrowserTabClose::isCloseTitle, [] { return true; },
                                       [&](bool pressed) { used = pressed; });
        advance(1);
        EXPECT_EQ(used, false);
        EXPECT_EQ(openMenus(), QList<Element>{other}) << "left open";
        EXPECT_FALSE(calls.contains("AXPress Close"));
        EXPECT_FALSE(calls.contains("AXCancel menu"));
        // When a menu is already open, the show action is not even tried. In the other round it is
        // tried, and the foreign menu appears 0.02 seconds later.
        EXPECT_EQ(calls.contains("AXShowMenu Mail"), !c.openBefore);
    }
}

TEST_F(BrowserTabCloseTest, AMenuWithoutTheItemOrOfAStaleRequestIsCancelled)
{
    for (bool current : {true, false}) {
        SCOPED_TRACE(current);
        calls.clear();
        // The first round has a valid request but no close item. The second has the item but a
        // request that goes stale.
        showsMenuAt({"Reload", current ? "Pin" : "Close"}, underTheTab);
        std::optional<bool> used;
        bool stillCurrent = true;
        BrowserTabClose::contextAction(tab, app, queue, access, BrowserTabClose::isCloseTitle,
                                       [&] { return std::exchange(stillCurrent, current); },
                                       [&](bool pressed) { used = pressed; });
        advance(1);
        EXPECT_EQ(used, false);
        EXPECT_TRUE(openMenus().isEmpty());
        EXPECT_TRUE(calls.contains("AXCancel menu"));
        EXPECT_FALSE(calls.contains("AXPress Close"));
    }
}

TEST_F(BrowserTabCloseTest, AMenuLaterThanTheFifthReadOrAFailedShowGivesFalse)
{
    // The delay is 0.01 seconds longer than all the reads together, so the menu opens just after
    // the last one.
    showsMenuAt({"Close"}, underTheTab, BrowserTabClose::menuReadInterval * BrowserTabClose::menuReads + 0.01);
    EXPECT_EQ(close(), false);
    EXPECT_EQ(openMenus().size(), 1) << "a menu that came too late is not touched";

    // Removes the late menu, since a menu that is already open would keep the show action from
    // being tried.
    nodes[app].children.clear();
    calls.clear();
    // This menu opens without delay, but actionUnsupported ends the attempt, so its item is not
    // pressed. Compare cannotComplete, after which the menu is still awaited.
    showsMenuAt({"Close"}, underTheTab, 0, AXError::actionUnsupported);
    EXPECT_EQ(close(), false);
    EXPECT_EQ(calls, QStringList{"AXShowMenu Mail"});
}

TEST_F(BrowserTabCloseTest, TheButtonSearchGoesThroughContainersToDepthNine)
{
    // A chain of groups with the strip's button at the end.
    auto chain = [&](int depth, const Node& button) {
        Element root = add({.role = "AXWindow"});
        Element at = root;
        // Adds depth - 1 groups, which puts the button `depth` levels below the window: chain(2)
        // is window, group, button. Depth 9 is the last one found and 10 is too deep.
        for (int d = 1; d < depth; ++d) {
            const Element next = add({.role = "AXGroup"});
            nodes[at].children = {next};
            at = next;
        }
        nodes[at].children = {add(button)};
        return root;
    };
    const Node byTitle{.role = "AXButton", .title = "New Tab"};
    // The title “+” does not match, so the button can be found only through its description.
    const Node byDescription{.role = "AXButton", .title = "+", .description = "New tab"};
    EXPECT_TRUE(BrowserNewTab::button(chain(9, byTitle), BrowserNewTab::stripButton, access));
    EXPECT_TRUE(BrowserNewTab::button(chain(3, byDescription), BrowserNewTab::stripButton, access));
    EXPECT_FALSE(BrowserNewTab::button(chain(10, byTitle), BrowserNewTab::stripButton, access));
    EXPECT_FALSE(BrowserNewTab::button(chain(2, {.role = "AXButton", .title = "New window"}), BrowserNewTab::stripButton, access));
}

TEST_F(BrowserTabCloseTest, TheTabThatCameIsTheOnlyNewOneOrTheSelectedOneOfAnOpenedGroup)
{
    // Each call makes a new element, so two targets with equal group and state still count as
    // different tabs.
    auto tabTarget = [&](std::optional<QString> group, bool active) {
        BrowserNavigationTarget t;
        t.element = add({.role = "AXRadioButton"});
        t.groupToken = std::move(group);
        t.active = active;
        return t;
    };
    const BrowserNavigationTarget mail = tabTarget(std::nullopt, true);
    const BrowserNavigationTarget hidden = tabTarget("g", false);
    const BrowserNavigationTarget added = tabTarget("g", true);
    const BrowserNavigationTarget other = tabTarget(std::nullopt, false);

    EXPECT_EQ(BrowserNewTab::addedTab({mail}, {mail, added})->element, added.element);
    EXPECT_FALSE(BrowserNewTab::addedTab({mail}, {mail}));
    EXPECT_FALSE(BrowserNewTab::addedTab({mail}, {mail, hidden, added})) << "two came at once";

    // The two new tabs that addedTab refuses are accepted here, because both belong to group “g”
    // and exactly one is active. `mail` is active as well but was there before, so it is no
    // candidate.
    EXPECT_EQ(BrowserNewTab::addedToGroup({mail}, {mail, hidden, added}, "g")->element, added.element);
    EXPECT_FALSE(BrowserNewTab::addedToGroup({mail}, {mail, hidden, added, other}, "g")) << "one came outside the group";
    EXPECT_FALSE(BrowserNewTab::addedToGroup({mail}, {mail, hidden}, "g")) << "none of them selected";
}
