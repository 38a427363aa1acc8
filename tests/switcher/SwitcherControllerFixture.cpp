/*
 * Builds the applications, windows and tabs for the switcher tests and reads back what the
 * switcher shows. Helpers that change its state settle before they return, so a test can check the
 * result at once. An application has to be launched before its windows are made, and windows are
 * published before a session is opened on them. Most readers answer with an empty value or -1 when
 * there is no session, which makes a test fail on a comparison instead of crashing.
 */
#include "switcher/SwitcherControllerFixture.h"

#include "platform/keytaps/KeyEvent.h"

SwitcherControllerFixture::SwitcherControllerFixture() : SimSwitcherEnvironment(settings(), dispatcher()) {}

void SwitcherControllerFixture::app(pid_t pid, const QString& bundleID) { launch(pid, bundleID); }

// Opens the window on the simulated desktop and returns the matching row, tied to it by element.
// The row is not yet known to the controller; publish() hands it over.
WindowItem SwitcherControllerFixture::window(pid_t pid, uint32_t number, const QString& title)
{
    const std::optional<platform::RunningApplication> application = desktop().runningApplication(pid);
    platform::sim::SimDesktop::WindowOptions options;
    options.title = title;
    WindowItem row;
    row.id = number;
    row.pid = pid;
    row.title = title;
    // The name ends up empty both for an unknown pid and for an application without a localized
    // name.
    row.appName = application ? application->localizedName.value_or(QString()) : QString();
    row.bundleID = application ? application->bundleIdentifier : std::nullopt;
    row.element = desktop().openWindow(pid, number, options, false);
    return row;
}

BrowserNavigationTarget SwitcherControllerFixture::tab(const QString& token, const QString& title, bool active,
                                                       std::optional<QString> url, std::optional<QString> group)
{
    BrowserNavigationTarget target;
    target.token = token;
    target.kind = Kind::tab;
    target.title = title;
    target.active = active;
    target.url = std::move(url);
    target.groupToken = std::move(group);
    return target;
}

// A tab joins this group by carrying the same token as its groupToken.
BrowserNavigationTarget SwitcherControllerFixture::group(const QString& token, const QString& name)
{
    BrowserNavigationTarget target;
    target.token = token;
    target.kind = Kind::group;
    target.title = name;
    target.groupName = name;
    return target;
}

// The row is taken by value, so one window row can serve for several tabs without being changed
// itself.
WindowItem SwitcherControllerFixture::withTarget(WindowItem row, const BrowserNavigationTarget& target)
{
    row.browserTarget = target;
    return row;
}

void SwitcherControllerFixture::publish(const Rows& list)
{
    controller().update(list);
    settle();
}

void SwitcherControllerFixture::deliverSnapshot(const WindowItem& window,
                                                const QList<BrowserNavigationTarget>& targets)
{
    BrowserNavigationSnapshot snapshot;
    snapshot.pid = window.pid;
    snapshot.windowTitle = window.title;
    snapshot.targets = targets;
    // Generation 0 means the window needs a refresh before its snapshot is delivered. Later
    // deliveries for the same window skip this.
    if (provider->generation(window.id) == 0)
        provider->refresh(window, 0);
    provider->deliverNavigation(window.id, snapshot);
    settle();
}

void SwitcherControllerFixture::open(SessionNumber session)
{
    // Command is marked as held before the session opens, so the controller does not find the
    // modifier already up.
    tapHost.setCurrentFlags(platform::ModifierFlag::command);
    controller().tab(false, true, false, session);
    settle();
}

void SwitcherControllerFixture::release()
{
    // The flags are cleared before the commit, as when the user lets go. No key event is sent; the
    // controller is called directly.
    tapHost.setCurrentFlags(0);
    controller().commit();
    settle();
}

QStringList SwitcherControllerFixture::tileLabels() const
{
    QStringList labels;
    for (const DisplayItem& item : controller().panel().gridView->items)
        labels.append(item.label);
    return labels;
}

// An empty list can mean that no peek is open, so tests that depend on the peek check
// peekSession() as well.
QStringList SwitcherControllerFixture::peekLabels() const
{
    QStringList labels;
    if (!controller().peekSession())
        return labels;
    for (const DisplayItem& item : controller().peekPanel().gridView->items)
        labels.append(item.label);
    return labels;
}

QString SwitcherControllerFixture::selectedTileLabel() const
{
    const auto& session = controller().session();
    // The selection is checked at both ends, since an index outside the session would read past
    // its items.
    if (!session || controller().selected() < 0 || controller().selected() >= int(session->size()))
        return {};
    return (*session)[size_t(controller().selected())].appName;
}

QString SwitcherControllerFixture::peekSelectedLabel() const
{
    const auto& rows = controller().peekSession();
    if (!rows || controller().peekSelected() >= int(rows->size()))
        return {};
    return controller().displayName((*rows)[size_t(controller().peekSelected())]);
}

QString SwitcherControllerFixture::selectedID() const
{
    const std::optional<WindowItem> item = controller().selectedItem();
    return item ? item->switchID() : QString();
}

// Returns the first tile of the process that is not a history entry. The result is -1 without a
// session or such a tile, so check it before using it as an index.
int SwitcherControllerFixture::tileOf(pid_t pid) const
{
    const auto& session = controller().session();
    if (!session)
        return -1;
    for (int index = 0; index < int(session->size()); ++index) {
        if ((*session)[size_t(index)].pid == pid && !(*session)[size_t(index)].isHistory)
            return index;
    }
    return -1;
}
