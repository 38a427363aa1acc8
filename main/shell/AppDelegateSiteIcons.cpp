#include "shell/AppDelegate.h"

#include "browserdata/BrowserInfoProvider.h"
#include "windows/L10n.h"
#include "windows/Log.h"

#include <QPointer>

using platform::MenuItem;

namespace {
const QString autoFetchNotice = QStringLiteral("automatic icon fetch %1");
} // namespace

// No browser data folder can be granted yet, so the grant list is empty and the bulk refresh,
// which reads those folders, is not offered.
MenuItem AppDelegate::siteIconsMenu()
{
    MenuItem grants;
    grants.title = L10n::text(QStringLiteral("アクセスを許可…"));
    grants.submenu.emplace();
    MenuItem refresh;
    refresh.title = L10n::text(QStringLiteral("開いているタブのサイトアイコンを一括更新"));
    refresh.enabled = false;
    MenuItem autoFetch;
    autoFetch.title = L10n::text(QStringLiteral("画像がないタブのアイコンを自動取得（HTTPS通信）"));
    autoFetch.action = [self = QPointer<AppDelegate>(this)](const MenuItem&) {
        if (self)
            self->toggleAutoFetchIcons();
    };
    autoFetch.state = platform::Settings::shared().boolValue(BrowserInfoProvider::autoFetchIconsKey).value_or(false) ? MenuItem::State::on
                                                                                                 : MenuItem::State::off;
    MenuItem menu;
    menu.title = L10n::text(QStringLiteral("サイトアイコン"));
    menu.submenu = platform::Menu{grants, refresh, autoFetch};
    return menu;
}

void AppDelegate::toggleAutoFetchIcons()
{
    platform::Settings& settings = platform::Settings::shared();
    const bool on = !settings.boolValue(BrowserInfoProvider::autoFetchIconsKey).value_or(false);
    settings.setBool(BrowserInfoProvider::autoFetchIconsKey, on);
    Log::notice(Log::Category::favicon, autoFetchNotice.arg(on ? QStringLiteral("on") : QStringLiteral("off")));
    if (on)
        controller_.refreshBrowserIcons(false);
}
