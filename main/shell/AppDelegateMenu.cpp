/*
 * Builds the status item's menu and carries out its simple switches. The builder set by
 * createStatusItem() leads to menuNeedsUpdate(), which makes the whole menu anew from the current
 * settings, controller, hotkey tap and login item, so no check mark has to be kept up to date
 * between openings. A chosen entry comes back through a guarded callback; where several entries
 * share one handler, the tag or representedObject tells it which was chosen.
 */
#include "shell/AppDelegate.h"

#include "platform/application/LoginItem.h"
#include "platform/keytaps/TapHost.h"
#include "platform/statusitem/StatusItem.h"
#include "windows/L10n.h"

#include <QCoreApplication>
#include <QPointer>

using platform::Menu;
using platform::MenuItem;

namespace {

const QString enabledKey = QStringLiteral("PavrelleEnabled");
const QString statusPrefix = QStringLiteral("Pavrelle — ");
// Holding Option (Alt) while the menu opens offers the diagnostics.
constexpr uint64_t optionFlag = 0x80000;
// The tags of the two tree orders.
constexpr int recencyOrderTag = 1;
constexpr int displayOrderTag = 0;

MenuItem::State marked(bool on) { return on ? MenuItem::State::on : MenuItem::State::off; }

// Each action looks the delegate up when it is chosen: the menu may outlive it.
std::function<void(const MenuItem&)> calling(AppDelegate* delegate, void (AppDelegate::*method)())
{
    return [self = QPointer<AppDelegate>(delegate), method](const MenuItem&) {
        if (self)
            (self.data()->*method)();
    };
}

// For handlers that serve several entries: the chosen item is passed on so that they can read its
// tag or representedObject. The signature of the method given picks between the two overloads.
std::function<void(const MenuItem&)> calling(AppDelegate* delegate, void (AppDelegate::*method)(const MenuItem&))
{
    return [self = QPointer<AppDelegate>(delegate), method](const MenuItem& item) {
        if (self)
            (self.data()->*method)(item);
    };
}

// The key is the Japanese text itself, looked up through L10n::text(). Rewording a literal at a
// call therefore changes the key that is looked up.
MenuItem item(const QString& key, std::function<void(const MenuItem&)> action)
{
    MenuItem entry;
    entry.title = L10n::text(key);
    entry.action = std::move(action);
    return entry;
}

// Takes a title that is already translated, unlike item(), so callers pass it through L10n::text()
// themselves.
MenuItem submenu(const QString& title, Menu items)
{
    MenuItem item;
    item.title = title;
    item.submenu = std::move(items);
    return item;
}

} // namespace

// A setting that was never stored counts as enabled.
bool AppDelegate::isEnabled() const { return platform::Settings::shared().boolValue(enabledKey).value_or(true); }

// Stores the choice before passing it to the tap, so isEnabled() gives the new value from then on.
// Turning off also cancels the controller, because a switch in progress would otherwise stay open
// with its key source turned off.
void AppDelegate::setEnabled(bool enabled)
{
    platform::Settings::shared().setBool(enabledKey, enabled);
    services_.hotkeyTap.setEnabled(enabled);
    if (!enabled)
        controller_.cancel();
}

void AppDelegate::createStatusItem()
{
    if (!platform::StatusItem::isInstalled())
        return;
    // The builder belongs to the shared status item and may be called once the delegate is gone;
    // it then gives an empty menu.
    platform::StatusItem::shared().setMenuBuilder([self = QPointer<AppDelegate>(this)] {
        return self ? self->menuNeedsUpdate() : Menu{};
    });
}

Menu AppDelegate::menuNeedsUpdate()
{
    // Read once, so that the status line and the accessibility entry further down agree within one
    // menu.
    const bool trusted = isTrusted();

    Menu menu;
    MenuItem status;
    // The order of the tests decides which message wins. A missing permission comes first, so the
    // user is told about it and not to restart; running or paused is shown only when permission,
    // tap and services are all in order.
    if (!trusted)
        status.title = statusPrefix + L10n::text(QStringLiteral("アクセシビリティ権限が未許可です"));
    else if (tapFailed_ || !servicesStarted_)
        status.title = statusPrefix + L10n::text(QStringLiteral("キー監視を開始できません（再起動してください）"));
    else
        status.title = statusPrefix + L10n::text(isEnabled() ? QStringLiteral("動作中") : QStringLiteral("一時停止中"));
    // The status line only informs and has no action, so it cannot be chosen.
    status.enabled = false;
    menu.push_back(status);
    menu.push_back(MenuItem::separator());

    MenuItem enable = item(QStringLiteral("Pavrelleを有効にする"), calling(this, &AppDelegate::toggleEnabled));
    enable.state = marked(isEnabled());
    menu.push_back(enable);
    menu.push_back(shortcutsMenu());

    MenuItem recency = item(QStringLiteral("最近使った順"), calling(this, &AppDelegate::selectTreeOrder));
    // Both order entries call selectTreeOrder(), which compares the tag with recencyOrderTag: tag
    // 1 sets recency order to true, tag 0 to false. The two check marks come from the same value,
    // so exactly one is on.
    recency.tag = recencyOrderTag;
    recency.state = marked(controller_.treeRecencyOrder());
    MenuItem display = item(QStringLiteral("表示順（サイドバーと同じ）"), calling(this, &AppDelegate::selectTreeOrder));
    display.tag = displayOrderTag;
    display.state = marked(!controller_.treeRecencyOrder());
    menu.push_back(submenu(L10n::text(QStringLiteral("ツリーの並び順")), {recency, display}));

    MenuItem history =
        item(QStringLiteral("先頭に履歴（アプリをまたいだ最近の場所）を表示"), calling(this, &AppDelegate::togglePlaceHistory));
    history.state = marked(controller_.showsPlaceHistory());
    menu.push_back(history);
    MenuItem otherSpaces =
        item(QStringLiteral("ほかの操作スペースのウィンドウも表示"), calling(this, &AppDelegate::toggleOtherSpaceWindows));
    otherSpaces.state = marked(controller_.showsOtherSpaceWindows());
    menu.push_back(otherSpaces);
    menu.push_back(siteIconsMenu());
    menu.push_back(MenuItem::separator());

    menu.push_back(languageMenu());
    // Without configured updates the entry is left out altogether; with them it stays visible but
    // is disabled while no check can be made.
    if (updates().isConfigured()) {
        MenuItem check = item(QStringLiteral("アップデートを確認…"), calling(this, &AppDelegate::checkForUpdates));
        check.enabled = updates().canCheck();
        menu.push_back(check);
    }
    menu.push_back(item(QStringLiteral("使い方・初期設定…"), calling(this, &AppDelegate::showSetup)));
    if (!trusted)
        menu.push_back(item(QStringLiteral("アクセシビリティ設定を開く…"), calling(this, &AppDelegate::openAccessibilitySettings)));
    // The entry depends on the modifier flags at the moment the menu is built. Flags of 0xA0000
    // contain the bit 0x80000 and show it; flags of 0x20000 give 0 and leave it out.
    if (platform::TapHost::isInstalled() && (platform::TapHost::shared().currentFlags() & optionFlag))
        menu.push_back(item(QStringLiteral("診断情報をコピー"), calling(this, &AppDelegate::copyDiagnostics)));
    MenuItem login = item(QStringLiteral("ログイン時に起動"), calling(this, &AppDelegate::toggleLoginItem));
    // An item still waiting for approval gets the mixed mark, so it looks neither on nor off.
    // Without a login item service the entry keeps its default state.
    if (platform::LoginItem::isInstalled()) {
        const auto loginStatus = platform::LoginItem::shared().status();
        login.state = loginStatus == platform::LoginItem::Status::enabled            ? MenuItem::State::on
                      : loginStatus == platform::LoginItem::Status::requiresApproval ? MenuItem::State::mixed
                                                                                      : MenuItem::State::off;
    }
    menu.push_back(login);
    menu.push_back(MenuItem::separator());
    menu.push_back(item(QStringLiteral("Pavrelleを再起動"), calling(this, &AppDelegate::relaunch)));
    // Quitting needs nothing from the delegate, so this action has no guard.
    MenuItem quit = item(QStringLiteral("Pavrelleを終了"), [](const MenuItem&) { QCoreApplication::quit(); });
    quit.keyEquivalent = QStringLiteral("q");
    menu.push_back(quit);
    return menu;
}

MenuItem AppDelegate::shortcutsMenu()
{
    Menu items;
    // Every binding entry shares one handler, which finds its binding by the id kept in
    // representedObject. Positions are not used, so a list that changes after the menu was built
    // cannot make it toggle the wrong entry.
    for (const HotkeyTap::Binding& binding : services_.hotkeyTap.bindings()) {
        MenuItem entry;
        entry.title = binding.title();
        entry.action = calling(this, &AppDelegate::toggleSwitcherShortcut);
        entry.state = marked(binding.enabled);
        entry.representedObject = binding.id();
        items.push_back(entry);
    }
    items.push_back(MenuItem::separator());
    MenuItem add = item(QStringLiteral("ショートカットを追加…"), calling(this, &AppDelegate::addSwitcherShortcut));
    // Recording goes through the hotkey tap, so it is offered only once the services have started.
    add.enabled = servicesStarted_;
    items.push_back(add);
    MenuItem keepOpen = item(QStringLiteral("キーを離しても選択画面を開いたままにする"),
                             calling(this, &AppDelegate::toggleSwitcherKeepOpen));
    keepOpen.state = marked(services_.hotkeyTap.keepOpen());
    items.push_back(keepOpen);
    return submenu(L10n::text(QStringLiteral("切り替えショートカット")), std::move(items));
}

MenuItem AppDelegate::languageMenu()
{
    Menu items;
    const AppLanguage selection = L10n::shared().selection();
    for (const AppLanguage language : AppLanguages::allCases) {
        MenuItem entry;
        entry.title = AppLanguages::title(language);
        entry.action = calling(this, &AppDelegate::changeLanguage);
        // The mark follows the selection and not the language in effect, which the localizer keeps
        // as a separate value.
        entry.state = marked(language == selection);
        // Carried as a string, which changeLanguage() checks for and turns back into a language.
        entry.representedObject = AppLanguages::rawValue(language);
        items.push_back(entry);
    }
    return submenu(L10n::text(QStringLiteral("言語（選択すると再起動）")), std::move(items));
}

void AppDelegate::toggleEnabled()
{
    // The setting is changed first because updateStatusIcon() reads it back through isEnabled() to
    // decide on dimming.
    setEnabled(!isEnabled());
    updateStatusIcon();
}

void AppDelegate::selectTreeOrder(const MenuItem& item) { controller_.setTreeRecencyOrder(item.tag == recencyOrderTag); }

void AppDelegate::togglePlaceHistory() { controller_.setShowsPlaceHistory(!controller_.showsPlaceHistory()); }

void AppDelegate::toggleOtherSpaceWindows() { controller_.setShowsOtherSpaceWindows(!controller_.showsOtherSpaceWindows()); }

void AppDelegate::toggleSwitcherKeepOpen()
{
    // An open switch is cancelled before the rule for letting go of the keys changes, so no switch
    // begins under one rule and ends under the other.
    controller_.cancel();
    services_.hotkeyTap.setKeepOpen(!services_.hotkeyTap.keepOpen());
}
