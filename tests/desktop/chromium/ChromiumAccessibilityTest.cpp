#include "desktop/support/ChromiumDesktopTest.h"
#include "desktop/support/DesktopTest.h"

#include "platform/x11/WindowElement.h"
#include "platform/x11/X11Accessibility.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <csignal>

using namespace platform;
using platform::x11::WindowElement;
using platform::x11::X11Accessibility;

// Chromium's own window, read and driven through the accessibility interface: what is inside
// it comes over AT-SPI.
class ChromiumAccessibilityTest : public ChromiumDesktopTest {
protected:
    void startBrowser(const QStringList& pages, bool accessibility = true, const QList<ChromiumBrowser::Group>& groups = {})
    {
        ChromiumBrowser::Options options;
        options.pages = pages;
        options.accessibility = accessibility;
        options.groups = groups;
        browser = ChromiumBrowser::start(desktop(), options);
        ASSERT_TRUE(browser) << "chromium did not show its window";
        window = WindowElement::window(browser->pid(), browser->window().window);
    }

    QString string(const Element& e, const QString& attribute)
    {
        const AXRead read = ax.copy(e, attribute);
        const QString* s = read.value ? std::get_if<QString>(&*read.value) : nullptr;
        return s ? *s : QString();
    }
    std::optional<double> number(const Element& e, const QString& attribute)
    {
        const AXRead read = ax.copy(e, attribute);
        const double* d = read.value ? std::get_if<double>(&*read.value) : nullptr;
        return d ? std::optional(*d) : std::nullopt;
    }
    QList<Element> children(const Element& e)
    {
        const AXRead read = ax.copy(e, "AXChildren");
        const auto* list = read.value ? std::get_if<QList<Element>>(&*read.value) : nullptr;
        return list ? *list : QList<Element>{};
    }
    // The first tab group below the window, going only through groups, as the strip scan does.
    std::optional<Element> strip()
    {
        QList<Element> queue = children(window);
        for (int visited = 0; !queue.isEmpty() && visited < 60; ++visited) {
            const Element e = queue.takeFirst();
            const QString role = string(e, "AXRole");
            if (role == QLatin1String("AXTabGroup"))
                return e;
            if (role == QLatin1String("AXGroup") || role == QLatin1String("AXSplitGroup"))
                queue.append(children(e));
        }
        return std::nullopt;
    }
    QList<Element> tabs(const Element& tabGroup)
    {
        QList<Element> found;
        for (const Element& e : children(tabGroup)) {
            if (string(e, "AXRole") == QLatin1String("AXRadioButton"))
                found.append(e);
        }
        return found;
    }
    // Chromium builds its tree after its window shows: reads again (each read waits on the
    // browser's answers) until the strip holds `count` tabs.
    QList<Element> waitForTabs(qsizetype count)
    {
        QList<Element> found;
        QDeadlineTimer deadline(int(VirtualDesktop::kWait * 1000));
        while (!deadline.hasExpired()) {
            if (auto s = strip(); s && (found = tabs(*s)).size() == count)
                break;
        }
        return found;
    }
    // Tabs in the background load their pages a little later: waits until each tab's name
    // begins with its page's title (it carries state parts after it).
    bool waitForTitles(const QList<Element>& tabs, const QStringList& titles, double seconds = VirtualDesktop::kWait)
    {
        QDeadlineTimer deadline(int(seconds * 1000));
        auto named = [&] {
            for (qsizetype i = 0; i < tabs.size(); ++i) {
                if (!string(tabs[i], "AXTitle").startsWith(titles.value(i)))
                    return false;
            }
            return true;
        };
        while (!deadline.hasExpired()) {
            if (named())
                return true;
        }
        return false;
    }
    bool isSelected(const Element& tab) { return number(tab, "AXValue") == 1.0; }
    // The tab's own buttons ("Close", "Mute tab").
    std::optional<Element> buttonOf(const Element& tab, const QString& title)
    {
        for (const Element& e : children(tab)) {
            if (string(e, "AXRole") == QLatin1String("AXButton") && string(e, "AXTitle") == title)
                return e;
        }
        return std::nullopt;
    }

    X11Accessibility ax;
    Element window;
};

TEST_F(ChromiumAccessibilityTest, TheWindowsChildrenReachTheTabStrip)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser({"Alpha page", "Beta page", "Gamma page"}));
    const QList<Element> found = waitForTabs(3);
    ASSERT_EQ(found.size(), 3);

    EXPECT_TRUE(waitForTitles(found, {"Alpha page", "Beta page", "Gamma page"}));
    for (qsizetype i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(string(found[i], "AXSubrole"), QStringLiteral("AXTabButton"));
        EXPECT_EQ(ax.copy(found[i], "AXDescription").error, AXError::noValue);
        EXPECT_EQ(ax.pid(found[i]), browser->pid());
        EXPECT_EQ(number(found[i], "AXValue"), i == 0 ? 1.0 : 0.0);
    }
    // Each tab has its close button, named without its key.
    EXPECT_TRUE(buttonOf(found[1], "Close"));

    // Reading the children again names the same elements.
    EXPECT_EQ(waitForTabs(3), found);

    // Up from the strip, the chain of groups ends at the window itself.
    Element up = *strip();
    for (int depth = 0; depth < 12 && !(up == window); ++depth) {
        const AXRead parent = ax.copy(up, "AXParent");
        ASSERT_EQ(parent.error, AXError::success);
        up = std::get<Element>(*parent.value);
    }
    EXPECT_EQ(up, window);
}

// A strip too full for the window scrolls: the tabs out of sight, wholly or in part, are tabs
// of the window all the same, while the tab of a collapsed group stays hidden.
TEST_F(ChromiumAccessibilityTest, TabsScrolledOutOfAFullStripAreItsChildrenAndACollapsedGroupsTabIsNot)
{
    constexpr int pages = 70;
    constexpr int collapsed = 4;
    QStringList titles;
    for (int i = 1; i <= pages; ++i)
        titles.append(QStringLiteral("Page %1").arg(i));
    ASSERT_NO_FATAL_FAILURE(startBrowser(titles, true, {{QStringLiteral("Later"), {collapsed}, true}}));
    QStringList shown = titles;
    shown.removeAt(collapsed);
    // The browser opens the tabs one by one, loads their pages and then groups them: read
    // until the strip shows its final state, as many pages take a while on a busy machine.
    QStringList listed;
    const bool final = desktop().waitUntil(
        [&] {
            listed.clear();
            const std::optional<Element> found = strip();
            for (const Element& tab : found ? tabs(*found) : QList<Element>{}) {
                const QString name = string(tab, "AXTitle");
                listed.append(name.left(name.indexOf(QLatin1String(" - "))));
            }
            return listed == shown;
        },
        ChromiumBrowser::kStartWait);
    EXPECT_TRUE(final) << "the strip lists " << listed.size() << " tabs: " << listed.join(QLatin1String(", ")).toStdString();
}

// A point of the screen names the element a click there would reach: inside a tab, the tab
// or an element of its own; outside the browser's windows, nothing.
TEST_F(ChromiumAccessibilityTest, TheElementAtAPointOfATabLiesInThatTab)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser({"Alpha page", "Beta page", "Gamma page"}));
    const QList<Element> found = waitForTabs(3);
    ASSERT_EQ(found.size(), 3);
    // Measured once the pages have loaded: the strip lays its tabs out again while they load.
    ASSERT_TRUE(waitForTitles(found, {"Alpha page", "Beta page", "Gamma page"}));
    const Element application = WindowElement::application(browser->pid());
    const auto elementAtMiddleLiesIn = [&](const Element& tab) {
        const AXRead position = ax.copy(tab, "AXPosition");
        const AXRead size = ax.copy(tab, "AXSize");
        if (position.error != AXError::success || size.error != AXError::success)
            return false;
        const QPointF middle = std::get<QPointF>(*position.value)
                               + QPointF(std::get<QSizeF>(*size.value).width() / 2, std::get<QSizeF>(*size.value).height() / 2);
        std::optional<Element> up = ax.elementAt(application, middle);
        for (int depth = 0; depth < 7 && up && !(*up == tab); ++depth) {
            const AXRead parent = ax.copy(*up, "AXParent");
            up = parent.value ? std::optional(std::get<Element>(*parent.value)) : std::nullopt;
        }
        return up == tab;
    };
    // The strip slides its tabs into place while pages load, so a tab's frame read a moment
    // before the point is asked may already be another tab's.
    for (const Element& tab : found)
        EXPECT_TRUE(desktop().waitUntil([&] { return elementAtMiddleLiesIn(tab); }))
            << "the element at the middle of " << string(tab, "AXTitle").toStdString() << " is not in it";
    EXPECT_FALSE(ax.elementAt(application, QPointF(-50, -50)));
}

TEST_F(ChromiumAccessibilityTest, PressingATabSelectsIt)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser({"Alpha page", "Beta page", "Gamma page"}));
    const QList<Element> found = waitForTabs(3);
    ASSERT_EQ(found.size(), 3);

    // Twice round, so that a press that only worked from the first tab is caught.
    for (int index : {1, 2, 0, 2}) {
        SCOPED_TRACE(index);
        ASSERT_EQ(ax.perform(found[index], "AXPress"), AXError::success);
        const QString title = QStringList{"Alpha page", "Beta page", "Gamma page"}[index] + " - Chromium";
        EXPECT_TRUE(desktop().waitUntil([&] { return isSelected(found[index]) && string(window, "AXTitle") == title; }));
        for (int other = 0; other < 3; ++other) {
            if (other != index) {
                EXPECT_FALSE(isSelected(found[other])) << other;
            }
        }
    }
    // Setting the value of the selected tab changes nothing; of another, selects it.
    EXPECT_EQ(ax.set(found[2], "AXValue", true), AXError::success);
    EXPECT_EQ(ax.set(found[1], "AXValue", 1.0), AXError::success);
    EXPECT_TRUE(desktop().waitUntil([&] { return isSelected(found[1]); }));
}

TEST_F(ChromiumAccessibilityTest, AClosedTabIsAnInvalidElement)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser({"Alpha page", "Beta page", "Gamma page"}));
    const QList<Element> found = waitForTabs(3);
    ASSERT_EQ(found.size(), 3);
    const std::optional<Element> close = buttonOf(found[2], "Close");
    ASSERT_TRUE(close);

    ASSERT_EQ(ax.perform(*close, "AXPress"), AXError::success);
    ASSERT_EQ(waitForTabs(2).size(), 2);
    EXPECT_TRUE(desktop().waitUntil([&] { return ax.copy(found[2], "AXRole").error == AXError::invalidUIElement; }));
    // Every kind of call on it says so, and a second read too.
    EXPECT_EQ(ax.copy(found[2], "AXRole").error, AXError::invalidUIElement);
    EXPECT_EQ(ax.copy(found[2], "AXTitle").error, AXError::invalidUIElement);
    EXPECT_EQ(ax.perform(found[2], "AXPress"), AXError::invalidUIElement);
    EXPECT_EQ(ax.set(found[2], "AXValue", true), AXError::invalidUIElement);
    // The others live on.
    EXPECT_EQ(string(found[1], "AXRole"), QStringLiteral("AXRadioButton"));
}

TEST_F(ChromiumAccessibilityTest, ABrowserThatDoesNotAnswerTimesOut)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser({"Alpha page", "Beta page"}));
    const QList<Element> found = waitForTabs(2);
    ASSERT_EQ(found.size(), 2);

    ASSERT_EQ(::kill(browser->pid(), SIGSTOP), 0);
    // The element's own time-out, and then the default one, bound the call; a time-out is no
    // sign of a vanished element.
    EXPECT_EQ(ax.setTimeout(found[0], 0.05), AXError::success);
    EXPECT_EQ(ax.copy(found[0], "AXTitle").error, AXError::cannotComplete);
    EXPECT_EQ(ax.copy(found[1], "AXTitle").error, AXError::cannotComplete);
    EXPECT_EQ(ax.perform(found[1], "AXPress"), AXError::cannotComplete);
    ::kill(browser->pid(), SIGCONT);
    EXPECT_TRUE(desktop().waitUntil([&] { return string(found[0], "AXRole") == QLatin1String("AXRadioButton"); }));
    EXPECT_EQ(ax.setTimeout(found[0], -1), AXError::illegalArgument);
}

// A read pass answers a tab's name, description and selection from the children read that gave
// the tab, so they read the same with the browser stopped; what that read did not bring is still
// asked for. Nested passes keep those answers until the outer one ends; after it every read asks.
TEST_F(ChromiumAccessibilityTest, AReadPassAnswersFromItsChildrenReadsUntilItsLastEnd)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser({"Alpha page", "Beta page", "Gamma page"}));
    const QList<Element> found = waitForTabs(3);
    ASSERT_EQ(found.size(), 3);
    ASSERT_TRUE(waitForTitles(found, {"Alpha page", "Beta page", "Gamma page"}));
    ASSERT_EQ(ax.perform(found[1], "AXPress"), AXError::success);
    ASSERT_TRUE(desktop().waitUntil([&] { return isSelected(found[1]) && !isSelected(found[0]); }));
    QStringList titles;
    for (const Element& tab : found)
        titles.append(string(tab, "AXTitle"));
    const std::optional<Element> tabStrip = strip();
    ASSERT_TRUE(tabStrip);

    ax.beginReadPass();
    ax.beginReadPass();
    const QList<Element> inPass = tabs(*tabStrip);
    ASSERT_EQ(inPass, found);
    ASSERT_EQ(::kill(browser->pid(), SIGSTOP), 0);
    for (qsizetype i = 0; i < inPass.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ax.setTimeout(inPass[i], 0.05), AXError::success);
        EXPECT_EQ(string(inPass[i], "AXTitle"), titles[i]);
        EXPECT_EQ(ax.copy(inPass[i], "AXDescription").error, AXError::noValue);
        EXPECT_EQ(number(inPass[i], "AXValue"), i == 1 ? 1.0 : 0.0);
        EXPECT_EQ(ax.copy(inPass[i], "AXPosition").error, AXError::cannotComplete);
    }
    ax.endReadPass();
    EXPECT_EQ(string(inPass[2], "AXTitle"), titles[2]);
    ax.endReadPass();
    EXPECT_EQ(ax.copy(inPass[2], "AXTitle").error, AXError::cannotComplete);
    EXPECT_EQ(ax.copy(inPass[1], "AXValue").error, AXError::cannotComplete);
    ::kill(browser->pid(), SIGCONT);

    // Outside a pass a tab reads as it is now, also the handles a pass read.
    ASSERT_EQ(ax.perform(inPass[2], "AXPress"), AXError::success);
    EXPECT_TRUE(desktop().waitUntil([&] { return isSelected(inPass[2]); }));
    EXPECT_FALSE(isSelected(inPass[1]));
}

// Children read ahead for many parents together, in one pass, are each parent's own: the same
// elements in the same order as a read of that parent alone gives, for every kind of parent
// (groups, the strip with its tabs, the tabs with their buttons), and the pass answers them
// with the browser stopped.
TEST_F(ChromiumAccessibilityTest, ChildrenReadAheadTogetherAreEachParentsOwn)
{
    constexpr qsizetype parentLimit = 200;
    ASSERT_NO_FATAL_FAILURE(startBrowser({"Alpha page", "Beta page", "Gamma page"}));
    const QList<Element> found = waitForTabs(3);
    ASSERT_EQ(found.size(), 3);
    ASSERT_TRUE(waitForTitles(found, {"Alpha page", "Beta page", "Gamma page"}));
    QList<Element> parents = children(window);
    QList<QList<Element>> alone;
    for (qsizetype i = 0; i < parents.size() && parents.size() < parentLimit; ++i) {
        alone.append(children(parents[i]));
        parents.append(alone.last());
    }
    parents.resize(alone.size());
    ASSERT_TRUE(parents.contains(*strip()));
    ASSERT_TRUE(parents.contains(found[1]));

    ax.beginReadPass();
    ax.readChildrenAhead(parents);
    ASSERT_EQ(::kill(browser->pid(), SIGSTOP), 0);
    for (qsizetype i = 0; i < parents.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ax.setTimeout(parents[i], 0.05), AXError::success);
        EXPECT_EQ(children(parents[i]), alone[i]);
    }
    ax.endReadPass();
    ::kill(browser->pid(), SIGCONT);
}

TEST_F(ChromiumAccessibilityTest, ABrowserWithoutItsTreeHasAnEmptyWindow)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser({"Alpha page"}, false));
    const Element application = ax.application(browser->pid());
    QDeadlineTimer deadline(int(VirtualDesktop::kWait * 1000));
    while (!deadline.hasExpired() && string(application, "AXToolkitName").isEmpty()) {
    }
    EXPECT_EQ(string(application, "AXToolkitName"), QStringLiteral("Chromium"));
    // Its frame is there, with nothing inside: not a window without tabs, a browser whose
    // accessibility is off. The window itself is still read from X.
    EXPECT_EQ(ax.copy(window, "AXChildren").error, AXError::success);
    EXPECT_TRUE(children(window).isEmpty());
    EXPECT_EQ(string(window, "AXTitle"), QStringLiteral("Alpha page - Chromium"));
    EXPECT_EQ(string(window, "AXSubrole"), QStringLiteral("AXStandardWindow"));
}

TEST_F(ChromiumAccessibilityTest, SelectionChangesInTheBrowserAreHeard)
{
    ASSERT_NO_FATAL_FAILURE(startBrowser({"Alpha page", "Beta page", "Gamma page"}));
    const QList<Element> found = waitForTabs(3);
    ASSERT_EQ(found.size(), 3);
    const uint32_t number = browser->window().window;

    struct Heard {
        Element element;
        QString notification;
        std::optional<uint64_t> refcon;
    };
    QList<Heard> heard;
    auto created = ax.createObserver(browser->pid(), [&heard](const Element& e, const QString& n, std::optional<uint64_t> r) {
        heard.append({e, n, r});
    });
    ASSERT_EQ(created.error, AXError::success);
    AXObserver& observer = *created.observer;
    // As the tab observer registers: the selection on the window, the value on each tab.
    ASSERT_EQ(observer.add(window, "AXSelectedChildrenChanged", number), AXError::success);
    for (const Element& tab : found)
        ASSERT_EQ(observer.add(tab, "AXValueChanged", number), AXError::success);
    EXPECT_EQ(observer.add(found[2], "AXValueChanged", number), AXError::notificationAlreadyRegistered);
    observer.schedule(dispatcher().thread("Pavrelle.AX", Qos::userInitiated));

    auto heardOn = [&](const QString& notification, const Element& element) {
        return std::any_of(heard.begin(), heard.end(), [&](const Heard& h) {
            return h.notification == notification && h.element == element;
        });
    };
    auto heardAny = [&](const QString& notification) {
        return std::any_of(heard.begin(), heard.end(), [&](const Heard& h) { return h.notification == notification; });
    };
    ASSERT_EQ(ax.perform(window, "AXRaise"), AXError::success);
    ASSERT_TRUE(desktop().waitUntil([&] { return desktop().activeWindow() == number; }));

    // Ctrl+Tab in the browser itself, twice: the second change is heard as well as the first.
    constexpr uint8_t kControl = 37, kTab = 23;
    for (int next : {1, 2}) {
        SCOPED_TRACE(next);
        heard.clear();
        desktop().chord({kControl}, kTab);
        EXPECT_TRUE(desktop().waitUntil([&] { return heardAny("AXSelectedChildrenChanged") && heardOn("AXValueChanged", found[next]); }));
        EXPECT_TRUE(isSelected(found[next]));
        for (const Heard& h : heard) {
            if (h.notification == QLatin1String("AXSelectedChildrenChanged"))
                EXPECT_EQ(h.refcon, number);
        }
    }
    observer.unschedule();
}
