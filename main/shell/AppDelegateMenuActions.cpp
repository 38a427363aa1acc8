/*
 * Carries out the menu entries that need a dialog, a settings page or a new instance, and connects
 * the setup window to the delegate. Handlers that change the shortcuts or the language cancel the
 * switch in progress first. Shortcut changes work on a copy of the tap's bindings that is handed
 * back whole. The setup window's progress is kept in two stored flags, completed and deferred,
 * written by the callbacks from configureSetup().
 */
#include "shell/AppDelegate.h"

#include "shell/Diagnostics.h"

#include "platform/application/Alerts.h"
#include "platform/application/LoginItem.h"
#include "platform/application/Pasteboard.h"
#include "platform/application/Relauncher.h"
#include "platform/application/SystemSettings.h"
#include "platform/accessibility/Accessibility.h"
#include "windows/L10n.h"
#include "windows/Log.h"

#include <QPointer>

using platform::MenuItem;

namespace {
const QString setupCompletedKey = QStringLiteral("PavrelleSetupCompletedV2");
const QString setupDeferredKey = QStringLiteral("PavrelleSetupDeferredV2");
const QString diagnosticsCopiedNotice = QStringLiteral("diagnostics copied");
const QString relaunchFailedError = QStringLiteral("relaunch: the new instance could not be started");
} // namespace

void AppDelegate::showNotice(const QString& message, const QString& informativeText)
{
    platform::Alerts::shared().runModal({.message = message, .informativeText = informativeText});
}

void AppDelegate::toggleSwitcherShortcut(const MenuItem& item)
{
    // The entry must carry a binding's id as a string; anything else is ignored before the current
    // switch is disturbed.
    if (item.representedObject.typeId() != QMetaType::QString)
        return;
    const QString id = item.representedObject.toString();
    controller_.cancel();
    // This is a copy, so flipping a binding in it has no effect until setBindings() hands the list
    // back. If no id matches, nothing is set.
    QList<HotkeyTap::Binding> bindings = services_.hotkeyTap.bindings();
    for (HotkeyTap::Binding& binding : bindings) {
        if (binding.id() == id) {
            binding.enabled = !binding.enabled;
            services_.hotkeyTap.setBindings(bindings);
            return;
        }
    }
}

void AppDelegate::addSwitcherShortcut()
{
    controller_.cancel();
    platform::Alerts& alerts = platform::Alerts::shared();
    HotkeyTap& tap = services_.hotkeyTap;
    // The recorder acts only while this alert is the innermost modal session.
    const int session = alerts.modalDepth() + 1;
    // Set before runModal(), since the key press arrives while the alert is open. With no other
    // alert showing, the depth is 0 and session is 1; a further alert on top raises the depth to
    // 2, and a recorded shortcut is then ignored.
    tap.recordShortcut([&tap, session](std::optional<HotkeyTap::Binding> recorded) {
        platform::Alerts& modal = platform::Alerts::shared();
        if (modal.modalDepth() != session)
            return;
        // A call without a binding leaves the list alone and only closes the alert.
        if (recorded) {
            QList<HotkeyTap::Binding> bindings = tap.bindings();
            // A shortcut already in the list is not added twice. The existing binding is enabled
            // instead, which also brings back one that was turned off.
            const auto same = std::find_if(bindings.begin(), bindings.end(), [&](const HotkeyTap::Binding& binding) {
                return binding.id() == recorded->id();
            });
            if (same != bindings.end())
                same->enabled = true;
            else
                bindings.append(*recorded);
            tap.setBindings(bindings);
        }
        // Ends the alert from here, so that the user need not press its only button, Cancel, after
        // recording.
        modal.stopModal();
    });
    alerts.runModal({.message = L10n::text(QStringLiteral("ショートカットを追加")),
                     .informativeText = L10n::text(QStringLiteral("Command・Option・Controlのいずれかを含むキーの組み合わせを押してください。")),
                     .buttons = {L10n::text(QStringLiteral("キャンセル"))},
                     .endsWhenResigningActive = true});
    // Reached however the alert ended. The empty recorder replaces the one above, whose session is
    // over.
    tap.recordShortcut({});
}

void AppDelegate::changeLanguage(const MenuItem& item)
{
    if (item.representedObject.typeId() != QMetaType::QString)
        return;
    // An unknown value gives no language and is ignored. Choosing the language already selected
    // also stops here, which spares a pointless restart.
    const std::optional<AppLanguage> language = AppLanguages::fromRawValue(item.representedObject.toString());
    if (!language || *language == L10n::shared().selection())
        return;
    // Selected before the restart, because relaunch() starts the new instance at once.
    L10n::shared().select(*language);
    controller_.cancel();
    relaunch();
}

void AppDelegate::showSetup()
{
    // The callbacks are in place before the window shows, so its first questions about readiness
    // and permission already have answers.
    configureSetup();
    setup().showOnboarding();
}

void AppDelegate::openAccessibilitySettings()
{
    // On this desktop the permission's own prompt is the accessibility switch itself.
    if (!isTrusted())
        platform::Accessibility::shared().isTrusted(true);
    // Where no settings page is known, the onboarding page explains the switch.
    if (!platform::SystemSettings::isInstalled() || !platform::SystemSettings::shared().openAccessibility())
        if (!setup().isVisible())
            showSetup();
}

void AppDelegate::copyDiagnostics()
{
    // The report is complete before the pasteboard is cleared. The notice below is logged
    // afterwards, so a report does not contain the notice of its own copying.
    const QString report = Diagnostics::report(*this);
    platform::Pasteboard& pasteboard = platform::Pasteboard::shared();
    pasteboard.clearContents();
    pasteboard.setString(report);
    Log::notice(Log::Category::app, diagnosticsCopiedNotice);
    showNotice(L10n::text(QStringLiteral("診断情報をコピーしました")),
               L10n::text(QStringLiteral("設定・件数・最近の動作記録をクリップボードにコピーしました。ウィンドウ名・タブ名・URL・キー入力は含みません。お問い合わせの際に貼り付けてください。")));
}

void AppDelegate::toggleLoginItem()
{
    platform::LoginItem& login = platform::LoginItem::shared();
    using Status = platform::LoginItem::Status;
    const Status status = login.status();
    std::optional<QString> failure;
    // An item waiting for approval counts as on here: choosing the entry again withdraws the
    // request instead of registering twice.
    if (status == Status::enabled || status == Status::requiresApproval) {
        failure = login.unregisterItem();
    } else {
        failure = login.registerItem();
        // Registering can succeed and still leave the item waiting for the user, so the status is
        // read again and the settings are opened where approval is given.
        if (!failure && login.status() == Status::requiresApproval)
            login.openSettings();
    }
    // failure holds a text only when the change failed, and that text fills the first placeholder
    // of the message.
    if (failure)
        showNotice(L10n::text(QStringLiteral("ログイン項目を変更できませんでした")),
                   L10n::text(QStringLiteral("%1$@\n\nシステム設定の「一般 ＞ ログイン項目と機能拡張」から追加することもできます。"), *failure));
}

void AppDelegate::relaunch()
{
    // The new instance asks this one to quit once it runs; until then this one goes on,
    // so a start that fails leaves the program running.
    if (!platform::Relauncher::shared().relaunch())
        Log::error(Log::Category::app, relaunchFailedError);
}

// Sets every callback anew, so it can run each time the setup is shown. Each callback holds a
// guarded pointer, because the window may call it after the delegate has gone; it then does
// nothing, or answers false or an empty list.
void AppDelegate::configureSetup()
{
    SetupWindow& window = setup();
    const QPointer<AppDelegate> self(this);
    // Permission alone is not enough: the setup is ready only when the services have started too.
    window.isReady = [self] { return self && isTrusted() && self->servicesStarted_; };
    // Each check that finds the permission calls startServices(), so that call may come more than
    // once. The icon is updated in either case, since its dimming depends on whether the services
    // run.
    window.onCheckPermission = [self] {
        if (!self)
            return;
        if (isTrusted())
            self->startServices();
        self->updateStatusIcon();
    };
    window.onOpenAccessibility = [self] {
        if (self)
            self->openAccessibilitySettings();
    };
    window.onRestart = [self] {
        if (self)
            self->relaunch();
    };
    window.onSeen = [self] {
        if (self)
            platform::Settings::shared().setBool(setupDeferredKey, false);
    };
    window.onDefer = [self] {
        if (self)
            platform::Settings::shared().setBool(setupDeferredKey, true);
    };
    window.browsersWithoutAccessibility = [self] { return self ? self->browsersWithoutAccessibility() : QStringList(); };
    // Finishing also clears the deferred flag, so that the two stored flags never say both
    // completed and deferred after this step.
    window.onFinish = [self] {
        if (!self)
            return;
        platform::Settings::shared().setBool(setupCompletedKey, true);
        platform::Settings::shared().setBool(setupDeferredKey, false);
    };
}

void AppDelegate::checkForUpdates() { updates().check(); }
