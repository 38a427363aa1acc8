#include "switcher/SwitcherControllerFixture.h"

#include "platform/keytaps/KeyEvent.h"

SwitcherControllerFixture::SwitcherControllerFixture()
{
    platform::Screens::install(&screens);
    platform::DisplaySettings::install(&displaySettings);
    platform::Announcer::install(&announcer);
    platform::TapHost::install(&tapHost);
    auto simulated = std::make_unique<SimBrowserInfoProvider>();
    provider = simulated.get();
    controller_ = std::make_unique<SwitcherController>(settings(), std::move(simulated));
    controller_->frontmostPID = [this]() -> std::optional<pid_t> {
        const pid_t pid = desktop().frontmostPid();
        return pid == 0 ? std::nullopt : std::optional<pid_t>(pid);
    };
}

SwitcherControllerFixture::~SwitcherControllerFixture()
{
    controller_.reset();
    settle();
    platform::TapHost::install(nullptr);
    platform::Screens::install(nullptr);
    platform::DisplaySettings::install(nullptr);
    platform::Announcer::install(nullptr);
}

void SwitcherControllerFixture::app(pid_t pid, const QString& bundleID) { launch(pid, bundleID); }

WindowItem SwitcherControllerFixture::window(pid_t pid, uint32_t number, const QString& title)
{
    const std::optional<platform::RunningApplication> application = desktop().runningApplication(pid);
    platform::sim::SimDesktop::WindowOptions options;
    options.title = title;
    WindowItem row;
    row.id = number;
    row.pid = pid;
    row.title = title;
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

BrowserNavigationTarget SwitcherControllerFixture::group(const QString& token, const QString& name)
{
    BrowserNavigationTarget target;
    target.token = token;
    target.kind = Kind::group;
    target.title = name;
    target.groupName = name;
    return target;
}

WindowItem SwitcherControllerFixture::withTarget(WindowItem row, const BrowserNavigationTarget& target)
{
    row.browserTarget = target;
    return row;
}

void SwitcherControllerFixture::publish(const Rows& list)
{
    controller_->update(list);
    settle();
}

void SwitcherControllerFixture::deliverSnapshot(const WindowItem& window,
                                                const QList<BrowserNavigationTarget>& targets)
{
    BrowserNavigationSnapshot snapshot;
    snapshot.pid = window.pid;
    snapshot.windowTitle = window.title;
    snapshot.targets = targets;
    if (provider->generation(window.id) == 0)
        provider->refresh(window, 0);
    provider->deliverNavigation(window.id, snapshot);
    settle();
}

void SwitcherControllerFixture::open(SessionNumber session)
{
    tapHost.setCurrentFlags(platform::ModifierFlag::command);
    controller_->tab(false, true, false, session);
    settle();
}

void SwitcherControllerFixture::release()
{
    tapHost.setCurrentFlags(0);
    controller_->commit();
    settle();
}

QStringList SwitcherControllerFixture::tileLabels() const
{
    QStringList labels;
    for (const DisplayItem& item : controller_->panel().gridView->items)
        labels.append(item.label);
    return labels;
}

QStringList SwitcherControllerFixture::peekLabels() const
{
    QStringList labels;
    if (!controller_->peekSession())
        return labels;
    for (const DisplayItem& item : controller_->peekPanel().gridView->items)
        labels.append(item.label);
    return labels;
}

QString SwitcherControllerFixture::selectedTileLabel() const
{
    const auto& session = controller_->session();
    if (!session || controller_->selected() < 0 || controller_->selected() >= int(session->size()))
        return {};
    return (*session)[size_t(controller_->selected())].appName;
}

QString SwitcherControllerFixture::peekSelectedLabel() const
{
    const auto& rows = controller_->peekSession();
    if (!rows || controller_->peekSelected() >= int(rows->size()))
        return {};
    return controller_->displayName((*rows)[size_t(controller_->peekSelected())]);
}

QString SwitcherControllerFixture::selectedID() const
{
    const std::optional<WindowItem> item = controller_->selectedItem();
    return item ? item->switchID() : QString();
}

int SwitcherControllerFixture::tileOf(pid_t pid) const
{
    const auto& session = controller_->session();
    if (!session)
        return -1;
    for (int index = 0; index < int(session->size()); ++index) {
        if ((*session)[size_t(index)].pid == pid && !(*session)[size_t(index)].isHistory)
            return index;
    }
    return -1;
}
