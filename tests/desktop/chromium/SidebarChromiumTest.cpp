#include "desktop/support/ChromiumBrowser.h"
#include "desktop/support/Deadline.h"
#include "desktop/support/PanelDesktopTest.h"
#include "desktopdriver/VirtualKeys.h"

#include "browser/SidebarSources.h"
#include "platform/x11/DesktopFiles.h"
#include "platform/x11/WindowElement.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11Workspace.h"

#include <algorithm>

#include <unistd.h>

// Places inside applications whose windows are web pages, as the Linux builds of Slack, Claude
// and Figma (Electron) are: Chromium in application mode shows a page whose accessibility tree
// has the shape of the application's sidebar or tab bar, in a window of the application's
// class, started from a desktop file that gives it the application's identity.
using namespace VirtualKeys;
using List = ProgramPanel::List;

namespace {

// Each press of a place names it in the page's title, which is the window's.
const char* const kClaudePage = R"html(
<aside aria-label="Chats">
  <nav aria-label="Conversations">
    <div role="group" aria-label="Starred section">
      <h3>Starred</h3>
      <ul><li><button onclick="note('Notes')">Notes</button></li></ul>
    </div>
    <div role="group" aria-label="Recents section">
      <h3>Recents</h3>
      <ul><li><button onclick="note('Trip plan')">Trip plan</button></li>
          <li><button onclick="note('Recipes')">Recipes</button></li></ul>
    </div>
  </nav>
</aside>
<main><h1>Conversation</h1></main>
<script>function note(name) { document.title = name + ' - Claude'; }</script>
)html";

// Slack's sidebar: its views at the top, then a section of channels; its view shortcuts
// are Control-Shift ones.
const char* const kSlackPage = R"html(
<div role="tree" aria-label="Sidebar">
  <div role="treeitem" aria-level="1" onclick="note('Unreads row')">Unreads</div>
  <div role="treeitem" aria-level="1" onclick="note('Threads row')">Threads</div>
  <div role="treeitem" aria-level="1"><div role="group" onclick="note('Drafts row')">Drafts &amp; sent</div></div>
  <div role="treeitem" aria-level="1" onclick="note('Activity row')">Activity</div>
  <div role="treeitem" aria-level="1" aria-expanded="true">Channels</div>
  <div role="treeitem" aria-level="2" aria-selected="true" onclick="note('general row')">general</div>
  <div role="treeitem" aria-level="2" onclick="note('random row')">random</div>
</div>
<script>
function note(name) { document.title = name + ' - Team - Slack'; }
const views = {KeyA: 'Unreads view', KeyT: 'Threads view', KeyM: 'Activity view'};
document.addEventListener('keydown', e => {
  if (e.ctrlKey && e.shiftKey && views[e.code]) note(views[e.code]);
});
</script>
)html";

// Figma's tab bar: one tab per open file. A press selects a file and names it in the page's
// title; the B key selects the next one, as the application's own shortcut would.
const char* const kFigmaPage = R"html(
<div role="tablist" aria-label="Files">
  <div role="tab" aria-selected="true" onclick="choose(0)">Home plan</div>
  <div role="tab" aria-selected="false" onclick="choose(1)">Logo draft</div>
  <div role="tab" aria-selected="false" onclick="choose(2)">Icons</div>
</div>
<script>
const tabs = [...document.querySelectorAll('[role=tab]')];
function choose(index) {
  tabs.forEach((tab, k) => tab.setAttribute('aria-selected', k === index ? 'true' : 'false'));
  document.title = tabs[index].textContent + ' - Figma';
}
document.addEventListener('keydown', e => {
  if (e.code === 'KeyB')
    choose((tabs.findIndex(tab => tab.getAttribute('aria-selected') === 'true') + 1) % tabs.length);
});
</script>
)html";

} // namespace

class SidebarChromiumTest : public PanelDesktopTest {
protected:
    void TearDown() override
    {
        app_.reset();
        PanelDesktopTest::TearDown();
    }

    // The page in an application window of class `windowClass`, and the program, which knows it
    // by the installed desktop file `desktopId` that names that class, as Electron applications'
    // desktop files do.
    void startApplication(const QString& title, const char* body, const QString& windowClass, const QString& desktopId)
    {
        ChromiumBrowser::Options options;
        options.pages = {title};
        options.appBody = QString::fromUtf8(body);
        options.windowClass = windowClass;
        app_ = ChromiumBrowser::start(desktop(), options);
        ASSERT_TRUE(app_) << "chromium did not show the application window";
        const QByteArray entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=/bin/false %U\nStartupWMClass=%1\n")
                                     .arg(windowClass)
                                     .toUtf8();
        ASSERT_NO_FATAL_FAILURE(startProgram({}, {{desktopId + QStringLiteral(".desktop"), entry}}));
    }
    QString windowTitle()
    {
        for (const auto& c : desktop().clients()) {
            if (c.window == app_->window().window)
                return c.title.value_or(QString());
        }
        return {};
    }
    // Ends a session without switching.
    bool cancel()
    {
        panel_->tap(kEscape);
        desktop().release(x(kCommand));
        return desktop().waitUntil([&] { return !panel_->shown(); });
    }
    // Opens sessions on the application's tile until its peek list holds every one of `titles`:
    // the program reads the window a while after it shows, and longer on a busy machine. A
    // session keeps the rows it opened with.
    std::optional<List> peekListWith(const QString& application, const QStringList& titles)
    {
        const Deadline deadline(ChromiumBrowser::kStartWait);
        std::optional<List> peek;
        while (!deadline.passed()) {
            if (panel_->open() && panel_->selectApplication(application)) {
                peek = panel_->waitForList([&](const List& list) { return !isGrid(list) && !list.tiles.isEmpty(); });
                const QStringList shown = peek ? titlesOf(peek->tiles) : QStringList();
                if (std::all_of(titles.begin(), titles.end(), [&](const QString& t) { return shown.contains(t); }))
                    return peek;
            }
            cancel();
        }
        ADD_FAILURE() << "the peek list of " << application.toStdString() << " never showed "
                      << titles.join(" | ").toStdString() << " but "
                      << (peek ? titlesOf(peek->tiles).join(" | ").toStdString() : "nothing") << "; the program wrote:\n"
                      << program_->errorOutput().toStdString();
        return std::nullopt;
    }
    // Opens a session on the application's peek list, moves its selection to the place
    // `title` and lets Super go, which commits it.
    bool commitPlace(const QString& application, const QString& title)
    {
        if (!peekListWith(application, {title}) || !panel_->selectRow(title))
            return false;
        desktop().release(x(kCommand));
        return true;
    }
    // Opens sessions on the application's peek list until its rows begin with `titles`: the
    // program learns of a choice in the page a moment after it was made, and a session keeps
    // the order of the rows it opened with.
    bool nextSessionLeadsWith(const QString& application, const QStringList& titles)
    {
        const Deadline deadline(VirtualDesktop::kWait);
        std::optional<List> peek;
        while (!deadline.passed()) {
            peek = peekListWith(application, titles);
            const bool leads = peek && titlesOf(peek->tiles).mid(0, titles.size()) == titles;
            if (!cancel() || leads)
                return leads;
        }
        ADD_FAILURE() << "the peek list shows " << (peek ? titlesOf(peek->tiles).join(" | ").toStdString() : "nothing");
        return false;
    }
    // Where the place titled `title` lies on the screen, in a scan of the window's sidebar.
    std::optional<QRectF> placeArea(const platform::Element& window, const QString& title)
    {
        for (const BrowserNavigationTarget& target : SidebarSources::scan(window).value_or(QList<BrowserNavigationTarget>())) {
            if (target.title != title)
                continue;
            const auto position = ax_.copy(target.element, QStringLiteral("AXPosition")).value;
            const auto size = ax_.copy(target.element, QStringLiteral("AXSize")).value;
            const auto* origin = position ? std::get_if<QPointF>(&*position) : nullptr;
            const auto* extent = size ? std::get_if<QSizeF>(&*size) : nullptr;
            if (origin && extent)
                return QRectF(*origin, *extent);
        }
        return std::nullopt;
    }
    QPoint pointer()
    {
        platform::x11::Connection& c = desktop().x();
        platform::x11::XReply<xcb_query_pointer_reply_t> reply(
            xcb_query_pointer_reply(c.xcb(), xcb_query_pointer(c.xcb(), c.root()), nullptr));
        return reply ? QPoint(reply->root_x, reply->root_y) : QPoint(-1, -1);
    }
    // Brings the application's window to the front as a click on it would.
    bool raise() { return raise(app_->pid(), app_->window().window); }
    bool raise(pid_t pid, xcb_window_t window)
    {
        return ax_.perform(platform::x11::WindowElement::window(pid, window), QStringLiteral("AXRaise"))
                   == platform::AXError::success
               && desktop().waitUntil([&] { return desktop().activeWindow() == window; });
    }
    bool windowTitleBecomes(const QString& title)
    {
        if (desktop().waitUntil([&] { return windowTitle() == title; }))
            return true;
        ADD_FAILURE() << "the window is titled " << windowTitle().toStdString() << "; the program wrote:\n"
                      << program_->errorOutput().toStdString();
        return false;
    }

    static inline const QString kFigma = QStringLiteral("figma-linux");

    platform::x11::X11Accessibility ax_;
    std::unique_ptr<ChromiumBrowser> app_;
};

TEST_F(SidebarChromiumTest, ClaudesConversationsAreListedAndPressed)
{
    ASSERT_NO_FATAL_FAILURE(startApplication(QStringLiteral("Trip plan - Claude"), kClaudePage, QStringLiteral("Claude"),
                                             QStringLiteral("claude-desktop")));
    ASSERT_TRUE(peekListWith(QStringLiteral("Claude"), {"Notes", "Trip plan", "Recipes"}));
    ASSERT_TRUE(cancel());

    ASSERT_TRUE(commitPlace(QStringLiteral("Claude"), QStringLiteral("Recipes")));
    EXPECT_TRUE(windowTitleBecomes(QStringLiteral("Recipes - Claude"))) << "the page did not note the press";
    EXPECT_EQ(desktop().activeWindow(), app_->window().window);
    // Again, once the page shows another title: a place found by its element, not its index.
    ASSERT_TRUE(commitPlace(QStringLiteral("Claude"), QStringLiteral("Notes")));
    EXPECT_TRUE(windowTitleBecomes(QStringLiteral("Notes - Claude")));
}

TEST_F(SidebarChromiumTest, SlacksViewsOpenByTheirShortcutAndDraftsByItsRow)
{
    ASSERT_NO_FATAL_FAILURE(startApplication(QStringLiteral("general - Team - Slack"), kSlackPage, QStringLiteral("Slack"),
                                             QStringLiteral("slack")));
    const auto peek = peekListWith(QStringLiteral("Slack"), {"Unreads", "Threads", "Drafts & sent", "Activity"});
    ASSERT_TRUE(peek);
    EXPECT_FALSE(titlesOf(peek->tiles).contains(QStringLiteral("random"))) << "the sidebar's channel rows are not offered";
    ASSERT_TRUE(cancel());

    ASSERT_TRUE(commitPlace(QStringLiteral("Slack"), QStringLiteral("Activity")));
    EXPECT_TRUE(windowTitleBecomes(QStringLiteral("Activity view - Team - Slack"))) << "the shortcut did not reach the page";
    ASSERT_TRUE(commitPlace(QStringLiteral("Slack"), QStringLiteral("Drafts & sent")));
    EXPECT_TRUE(windowTitleBecomes(QStringLiteral("Drafts row - Team - Slack"))) << "the Drafts row was not pressed";
}

TEST_F(SidebarChromiumTest, FigmasFilesAreListedPressedAndAFileChosenInThePageIsSeen)
{
    ASSERT_NO_FATAL_FAILURE(startApplication(QStringLiteral("Home plan - Figma"), kFigmaPage, QStringLiteral("figma-linux"),
                                             QStringLiteral("figma-linux")));
    ASSERT_TRUE(peekListWith(kFigma, {"Home plan", "Logo draft", "Icons"}));
    ASSERT_TRUE(cancel());
    ASSERT_TRUE(commitPlace(kFigma, QStringLiteral("Icons")));
    ASSERT_TRUE(windowTitleBecomes(QStringLiteral("Icons - Figma"))) << "the tab was not pressed";

    // The page itself chooses the next file, twice: the second choice must be seen as well as
    // the first. The file in front leads the rows, before the one chosen before it.
    QStringList chosen{QStringLiteral("Icons")};
    for (const QString& title : {QStringLiteral("Home plan"), QStringLiteral("Logo draft")}) {
        SCOPED_TRACE(title.toStdString());
        ASSERT_TRUE(raise());
        desktop().chord({}, x(kB));
        ASSERT_TRUE(windowTitleBecomes(title + QStringLiteral(" - Figma")));
        chosen.prepend(title);
        EXPECT_TRUE(nextSessionLeadsWith(kFigma, chosen));
    }
    // The History tile, first in the grid, offers the file chosen before the one in front:
    // only the program's watch of the page can have seen it chosen.
    ASSERT_TRUE(panel_->open());
    ASSERT_TRUE(panel_->selectIndex(0));
    std::optional<List> history;
    EXPECT_TRUE(panel_->waitForList([&](const List& list) {
        history = list;
        return !isGrid(list) && !list.tiles.isEmpty() && titleOf(list.tiles.first()) == chosen[1];
    })) << "the History tile offers " << (history ? titlesOf(history->tiles).join(" | ").toStdString() : "nothing");
}

TEST_F(SidebarChromiumTest, AClickAtASlackRowLandsOnItOnlyWhileSlacksWindowIsActive)
{
    ASSERT_NO_FATAL_FAILURE(startApplication(QStringLiteral("general - Team - Slack"), kSlackPage, QStringLiteral("Slack"),
                                             QStringLiteral("slack")));
    platform::x11::X11Workspace workspace{platform::x11::DesktopFiles({})};
    const platform::Element window = platform::x11::WindowElement::window(app_->pid(), app_->window().window);
    // Each row in turn, so that a click that only lands once the pointer is already there is
    // caught by the first one.
    for (const QString& row : {QStringLiteral("random"), QStringLiteral("general")}) {
        SCOPED_TRACE(row.toStdString());
        std::optional<QRectF> area;
        platform::Accessibility::install(&ax_);
        const bool found = desktop().waitUntil([&] { return (area = placeArea(window, row)).has_value(); },
                                               ChromiumBrowser::kStartWait);
        platform::Accessibility::install(nullptr);
        ASSERT_TRUE(found) << "the sidebar was not read";
        const QPointF point(area->left() + std::min(area->width() / 2, 32.0), area->center().y());

        // The test's own window is active: nothing is posted.
        ASSERT_TRUE(raise(getpid(), receiver_->window()));
        EXPECT_FALSE(workspace.postClick(app_->pid(), point));
        ASSERT_TRUE(raise());
        EXPECT_TRUE(workspace.postClick(app_->pid(), point));
        EXPECT_TRUE(windowTitleBecomes(row + QStringLiteral(" row - Team - Slack"))) << "the click did not land on the row";
        EXPECT_EQ(pointer(), point.toPoint()) << "the pointer is not where the click went";
    }
}
