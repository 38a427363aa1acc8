/*
 * Builds the site icons submenu and carries out its three jobs: granting access to a browser's
 * folder, switching automatic fetching, and refreshing the icons of open tabs. A refresh asks
 * first whether sites may be contacted, hands the work to the browser info provider and reports
 * the counts when its callback arrives. refreshingSiteIcons_ is true from the question until that
 * callback or a refusal, and it keeps a second refresh from starting.
 */
#include "shell/AppDelegate.h"

#include "browserdata/BrowserDataAccess.h"
#include "browserdata/BrowserInfoProvider.h"
#include "platform/application/Alerts.h"
#include "platform/dispatch/Dispatcher.h"
#include "windows/L10n.h"
#include "windows/Log.h"

#include <QPointer>

using platform::MenuItem;

namespace {
const QString autoFetchNotice = QStringLiteral("automatic icon fetch %1");
const QString refreshTitle = QStringLiteral("開いているタブのサイトアイコンを一括更新");
const QString refreshExplanation =
    QStringLiteral("キャッシュに画像がない場合、開いているタブのサイトにHTTPSでアイコンを問い合わせます。ページのパス、検索語、"
                   "Cookieは送信しません。通信は一括更新を実行したときだけ行います。");
const QString localOnlyButton = QStringLiteral("ローカルのみ");
const QString allowNetworkButton = QStringLiteral("サイトへの通信を許可");
const QString cancelButton = QStringLiteral("キャンセル");
const QString resultFormat =
    QStringLiteral("画像を確認できたタブ：%1$@ 件\nURLを取得できなかったタブ：%2$@ 件\nURLは取得できたが画像がなかったタブ：%3$@ 件");
// The order must match the buttons listed in reloadBrowserIcons(), because the answer is compared
// with these values: 0 is local only, 1 allows the network, 2 cancels.
enum RefreshButton { localOnly, allowNetwork, cancel };
// The two texts a browser's grant item carries.
const QString folderEntry = QStringLiteral("folder");
const QString nameEntry = QStringLiteral("name");
// How often a finished refresh looks again whether the switcher has closed.
constexpr platform::Seconds resultRetryInterval = 0.3;
} // namespace

MenuItem AppDelegate::siteIconsMenu()
{
    MenuItem grants;
    grants.title = L10n::text(QStringLiteral("アクセスを許可…"));
    // The submenu is created even when no browser is found, since the loop below dereferences it
    // to add entries.
    grants.submenu.emplace();
    for (const BrowserDataAccess::Browser& browser : BrowserDataAccess::installedBrowsers()) {
        MenuItem item;
        item.title = browser.name;
        // Both texts travel in one map, so a single handler can serve all browsers;
        // enableSiteIcons() reads them back by the same two names.
        item.representedObject = QVariantMap{{folderEntry, browser.folder}, {nameEntry, browser.name}};
        item.action = [self = QPointer<AppDelegate>(this)](const MenuItem& chosen) {
            if (self)
                self->enableSiteIcons(chosen);
        };
        grants.submenu->push_back(item);
    }
    MenuItem refresh;
    refresh.title = L10n::text(refreshTitle);
    // Greyed out until the services run and while a refresh is under way.
    refresh.enabled = servicesStarted_ && !refreshingSiteIcons_;
    refresh.action = [self = QPointer<AppDelegate>(this)](const MenuItem&) {
        if (self)
            self->reloadBrowserIcons();
    };
    MenuItem autoFetch;
    autoFetch.title = L10n::text(QStringLiteral("画像がないタブのアイコンを自動取得（HTTPS通信）"));
    autoFetch.action = [self = QPointer<AppDelegate>(this)](const MenuItem&) {
        if (self)
            self->toggleAutoFetchIcons();
    };
    // An unset value counts as off. toggleAutoFetchIcons() uses the same default, so the first
    // choice turns fetching on.
    autoFetch.state = platform::Settings::shared().boolValue(BrowserInfoProvider::autoFetchIconsKey).value_or(false) ? MenuItem::State::on
                                                                                                 : MenuItem::State::off;
    MenuItem menu;
    menu.title = L10n::text(QStringLiteral("サイトアイコン"));
    menu.submenu = platform::Menu{grants, refresh, autoFetch};
    return menu;
}

void AppDelegate::enableSiteIcons(const MenuItem& item)
{
    const QVariantMap browser = item.representedObject.toMap();
    const QVariant folder = browser.value(folderEntry);
    const QVariant name = browser.value(nameEntry);
    // An item without a map yields an empty one, and a missing name yields an invalid value whose
    // type is not QString, so this one test covers both cases.
    if (folder.typeId() != QMetaType::QString || name.typeId() != QMetaType::QString)
        return;
    // The open switch is ended before the user is asked for a folder.
    controller_.cancel();
    BrowserDataAccess::shared().chooseFolder(folder.toString(), name.toString(), true);
}

void AppDelegate::toggleAutoFetchIcons()
{
    platform::Settings& settings = platform::Settings::shared();
    const bool on = !settings.boolValue(BrowserInfoProvider::autoFetchIconsKey).value_or(false);
    settings.setBool(BrowserInfoProvider::autoFetchIconsKey, on);
    Log::notice(Log::Category::favicon, autoFetchNotice.arg(on ? QStringLiteral("on") : QStringLiteral("off")));
    // Turning it on refreshes the icons at once, so the change does not wait for the next
    // occasion; turning it off only stores the setting.
    if (on)
        controller_.refreshBrowserIcons(false);
}

void AppDelegate::reloadBrowserIcons()
{
    // The menu entry is disabled during a refresh, but a menu built earlier may still offer it, so
    // the flag is tested again here.
    if (refreshingSiteIcons_)
        return;
    // Set before the question is shown, so that choosing the entry again while the alert is open
    // returns early.
    refreshingSiteIcons_ = true;
    const QString title = L10n::text(refreshTitle);
    platform::Alert question;
    question.message = title;
    question.informativeText = L10n::text(refreshExplanation);
    question.buttons = {L10n::text(localOnlyButton), L10n::text(allowNetworkButton), L10n::text(cancelButton)};
    const platform::AlertResponse answer = platform::Alerts::shared().runModal(question);
    // Anything but the two consenting buttons counts as cancelling. The flag has to be cleared on
    // this path, or the entry would stay disabled until the program restarts.
    if (answer.button != RefreshButton::localOnly && answer.button != RefreshButton::allowNetwork) {
        refreshingSiteIcons_ = false;
        return;
    }
    // The flag stays set when this call returns and is cleared in the callback. Only the second
    // button permits network requests; the first passes false. The title is copied so that the
    // question and the result read alike.
    controller_.browser().refreshOpenTabIcons(
        controller_.items(), answer.button == RefreshButton::allowNetwork,
        [self = QPointer<AppDelegate>(this), title](BrowserInfoProvider::IconRefreshCounts counts) {
            if (!self)
                return;
            self->refreshingSiteIcons_ = false;
            self->controller_.refreshBrowserIcons(false);
            platform::Alert result;
            result.message = title;
            // The numbers follow the placeholders in order: counts of 12 found, 3 without an
            // address and 2 without an image fill the three lines as 12, 3 and 2.
            result.informativeText = L10n::text(resultFormat, QString::number(counts.found),
                                                QString::number(counts.withoutAddress), QString::number(counts.withoutImage));
            self->showSiteIconResult(result);
        });
}

void AppDelegate::showSiteIconResult(const platform::Alert& alert)
{
    // The result never interrupts a switch in progress.
    if (controller_.session()) {
        // Looks again every 0.3 seconds until the controller has no session. The alert is copied
        // into the callback because the caller's object will be gone by then, and a delegate that
        // has gone ends the retries.
        platform::Dispatcher::shared().main().asyncAfter(resultRetryInterval, [self = QPointer<AppDelegate>(this), alert] {
            if (self)
                self->showSiteIconResult(alert);
        });
        return;
    }
    platform::Alerts::shared().runModal(alert);
}
