/*
 * Drives the delegate's menu actions and checks their effect on key bindings, settings, login
 * item, alerts and log. Actions are either called directly on the delegate, with a made-up menu
 * item where one is needed, or chosen by title path in the opened status menu. Alerts and folder
 * panels are answered by a responder that must be installed before the action that opens them.
 * Simulated key presses go through the same taps the program listens to, and settle() or advance()
 * lets the resulting work finish before the checks.
 */
#include "ShellTest.h"

#include "browserdata/BrowserDataAccess.h"
#include "support/SimKeyboard.h"
#include "windows/L10n.h"

#include <QDir>

namespace {

using platform::AlertResponse;
using platform::LoginItem;
using platform::MenuItem;

// Expected texts are looked up through L10n as well, so the checks do not spell out a translation.
// The keys are Japanese source strings, hence the UTF-8 conversion.
QString t(const char* key) { return L10n::text(QString::fromUtf8(key)); }

// A binding's ID is its key code and modifier flags in decimal, joined by a colon. Option+Tab is
// 48 with 0x80000, giving "48:524288"; with Command it is "48:1048576" and with Control
// "48:262144".
constexpr int64_t tabKey = 48;
constexpr int64_t escapeKey = 53;
constexpr uint64_t commandFlag = 0x100000;
constexpr uint64_t optionFlag = 0x80000;
constexpr uint64_t controlFlag = 0x40000;

class MenuActionsTest : public ShellTest {
protected:
    // This hides the inherited launch() that starts a simulated app, so tests needing that one
    // have to write SimDesktopTest::launch.
    void launch()
    {
        launchDelegate();
        settle();
    }
    // Builds an item carrying only the value the action reads, so an action can be called without
    // opening the menu.
    MenuItem represented(const QVariant& value)
    {
        MenuItem item;
        item.representedObject = value;
        return item;
    }
    // Records a shortcut by pressing `key` with `modifiers` while the alert is open.
    void recordWith(int64_t key, uint64_t modifiers)
    {
        // The keys are pressed inside the responder because recording lasts only while the alert
        // is open. settle() has to run before the answer is returned, so that the key is handled
        // before the alert ends.
        alerts().respondWith([this, key, modifiers](const platform::Alert&) {
            SimKeyboard keyboard(taps());
            keyboard.hold(modifiers);
            keyboard.press(key);
            keyboard.release(key);
            keyboard.lift(modifiers);
            settle();
            return AlertResponse{0, false};
        });
        delegate().addSwitcherShortcut();
    }
};

} // namespace

TEST_F(MenuActionsTest, ShortcutTogglesFlipTheBindingNamedByTheItem)
{
    launch();
    hotkeyTap().setBindings({{tabKey, commandFlag, "Tab", true}, {tabKey, optionFlag, "Tab", true}});
    delegate().toggleSwitcherShortcut(represented(QStringLiteral("48:524288")));
    EXPECT_FALSE(hotkeyTap().bindings()[1].enabled);
    EXPECT_TRUE(hotkeyTap().bindings()[0].enabled);
    delegate().toggleSwitcherShortcut(represented(QStringLiteral("48:1048576")));
    EXPECT_FALSE(hotkeyTap().bindings()[0].enabled) << "every binding may be switched off";
    // An ID matching no binding, a number in place of text and an empty value must all be ignored.
    // Both bindings are off by now, so a wrong toggle would show up as one switched on.
    for (const QVariant& odd : {QVariant(QStringLiteral("1:2")), QVariant(48), QVariant()})
        delegate().toggleSwitcherShortcut(represented(odd));
    EXPECT_EQ(hotkeyTap().bindings().size(), 2);
    EXPECT_FALSE(hotkeyTap().bindings()[0].enabled || hotkeyTap().bindings()[1].enabled);
}

TEST_F(MenuActionsTest, RecordingReEnablesAKnownShortcutAndAppendsANewOne)
{
    launch();
    // Option+Tab is present but switched off, so recording it again has to find that entry and
    // enable it.
    hotkeyTap().setBindings({{tabKey, commandFlag, "Tab", true}, {tabKey, optionFlag, "Tab", false}});
    recordWith(tabKey, optionFlag);
    ASSERT_EQ(hotkeyTap().bindings().size(), 2) << "an existing shortcut is switched back on, not added";
    EXPECT_TRUE(hotkeyTap().bindings()[1].enabled);
    EXPECT_EQ(alerts().shown().last().message, t("ショートカットを追加"));
    EXPECT_TRUE(alerts().shown().last().endsWhenResigningActive);

    recordWith(tabKey, controlFlag);
    ASSERT_EQ(hotkeyTap().bindings().size(), 3);
    EXPECT_EQ(hotkeyTap().bindings()[2].id(), "48:262144");

    recordWith(escapeKey, 0);
    EXPECT_EQ(hotkeyTap().bindings().size(), 3) << "Escape stores nothing";

    // The alert closed without a key (cancel, or the program left): the recorder is gone.
    alerts().respondWith([](const platform::Alert&) { return AlertResponse{AlertResponse::aborted, false}; });
    delegate().addSwitcherShortcut();
    SimKeyboard keyboard(taps());
    // Control+Option+Tab matches none of the three bindings, so a recorder still listening would
    // add a fourth. A known combination would leave the count at 3 either way and prove nothing.
    keyboard.hold(controlFlag | optionFlag);
    keyboard.press(tabKey);
    keyboard.release(tabKey);
    keyboard.lift(controlFlag | optionFlag);
    settle();
    EXPECT_EQ(hotkeyTap().bindings().size(), 3) << "a key after the alert closed is not recorded";
}

TEST_F(MenuActionsTest, ChoosingAnotherLanguageStoresItAndRelaunches)
{
    launch();
    delegate().changeLanguage(represented(QStringLiteral("system")));
    EXPECT_EQ(relauncher().relaunches(), 0) << "the language already chosen changes nothing";
    delegate().changeLanguage(represented(QStringLiteral("klingon")));
    EXPECT_EQ(relauncher().relaunches(), 0);
    // The relaunch count is a running total: 1 here also confirms that neither the current
    // language nor the unknown one caused a relaunch.
    delegate().changeLanguage(represented(QStringLiteral("en")));
    EXPECT_EQ(settings().stringValue("PavrelleLanguage"), QString("en"));
    EXPECT_EQ(relauncher().relaunches(), 1);
}

TEST_F(MenuActionsTest, RelaunchThatCannotStartKeepsThisInstanceAndSaysSo)
{
    launch();
    // The attempt still counts as one relaunch although no new instance starts. The log line and
    // the running services show that this instance carried on.
    relauncher().setStarts(false);
    ASSERT_TRUE(statusItem().open().size() > 0);
    ASSERT_TRUE(statusItem().choose({t("Pavrelleを再起動")}));
    EXPECT_EQ(relauncher().relaunches(), 1);
    EXPECT_EQ(linesStartingWith("app", "relaunch: the new instance could not be started"), 1);
    EXPECT_TRUE(delegate().servicesStarted());
}

TEST_F(MenuActionsTest, LoginItemSwitchRegistersAndRemovesAndShowsFailures)
{
    launch();
    delegate().toggleLoginItem();
    EXPECT_EQ(loginItem().status(), LoginItem::Status::enabled);
    // The menu is opened after the toggle, so the state is looked up in a menu shown after the
    // change.
    statusItem().open();
    EXPECT_EQ(statusItem().find({t("ログイン時に起動")})->state, MenuItem::State::on);
    delegate().toggleLoginItem();
    EXPECT_EQ(loginItem().status(), LoginItem::Status::notRegistered);

    // Registration now stops at awaiting approval: the menu shows the mixed state, and the next
    // toggle removes the item instead of registering it a second time.
    loginItem().requireApproval(true);
    delegate().toggleLoginItem();
    EXPECT_EQ(loginItem().settingsOpened(), 1) << "an item awaiting approval sends the user to approve it";
    statusItem().open();
    EXPECT_EQ(statusItem().find({t("ログイン時に起動")})->state, MenuItem::State::mixed);
    delegate().toggleLoginItem();
    EXPECT_EQ(loginItem().status(), LoginItem::Status::notRegistered) << "awaiting approval counts as registered";

    // On failure the status stays as it was, and the alert puts the system's reason first,
    // followed by a blank line and further text.
    loginItem().failWith(QStringLiteral("Permission denied"));
    delegate().toggleLoginItem();
    EXPECT_EQ(loginItem().status(), LoginItem::Status::notRegistered);
    ASSERT_FALSE(alerts().shown().isEmpty());
    EXPECT_EQ(alerts().shown().last().message, t("ログイン項目を変更できませんでした"));
    EXPECT_TRUE(alerts().shown().last().informativeText.startsWith("Permission denied\n\n"));
}

TEST_F(MenuActionsTest, AccessibilitySettingsTurnTheSwitchOnAndFallBackToTheGuide)
{
    setTrusted(false);
    launch();
    settle();
    ASSERT_TRUE(delegate().setup().isVisible()) << "untrusted, the guide opens at launch";
    // The guide opened by itself at launch, so it is closed first; otherwise its being visible at
    // the end would say nothing about the fallback.
    delegate().setup().closeWindow();
    systemSettings().setAvailable(false);
    delegate().openAccessibilitySettings();
    EXPECT_EQ(systemSettings().opened(), 1);
    EXPECT_TRUE(delegate().setup().isVisible()) << "without a settings page the guide explains the switch";
}

TEST_F(MenuActionsTest, AutomaticIconFetchingSwitchLogsItsState)
{
    launch();
    ASSERT_TRUE(statusItem().open().size() > 0);
    ASSERT_TRUE(statusItem().choose({t("サイトアイコン"), t("画像がないタブのアイコンを自動取得（HTTPS通信）")}));
    EXPECT_EQ(settings().boolValue("PavrelleAutoFetchIcons"), true);
    EXPECT_EQ(linesStartingWith("favicon", "automatic icon fetch on"), 1);
    // The first switch went through the menu and this one calls the action directly. Both have to
    // store the new value and log it once.
    delegate().toggleAutoFetchIcons();
    EXPECT_EQ(settings().boolValue("PavrelleAutoFetchIcons"), false);
    EXPECT_EQ(linesStartingWith("favicon", "automatic icon fetch off"), 1);
}

TEST_F(MenuActionsTest, TheBulkIconRefreshAsksFirstAndShowsItsCountsOnlyOnceTheSwitcherHasClosed)
{
    // Two apps with a window each are set up before launch, so the switcher has something to show
    // when it is opened below.
    SimDesktopTest::launch(200, "com.example.Editor");
    desktop().openWindow(200, 20, {.title = QStringLiteral("notes")});
    SimDesktopTest::launch(300, "com.example.Viewer");
    desktop().openWindow(300, 30, {.title = QStringLiteral("pictures")});
    launch();
    const QStringList refreshItem{t("サイトアイコン"), t("開いているタブのサイトアイコンを一括更新")};
    statusItem().open();
    ASSERT_TRUE(statusItem().find(refreshItem)->enabled);

    // The answer is an index into the alert's buttons: 0 is local only, 1 allows contacting sites
    // and 2 cancels.
    alerts().respondWith([](const platform::Alert&) { return AlertResponse{2, false}; });
    ASSERT_TRUE(statusItem().choose(refreshItem));
    ASSERT_EQ(alerts().shown().size(), 1);
    EXPECT_EQ(alerts().shown()[0].buttons, QStringList({t("ローカルのみ"), t("サイトへの通信を許可"), t("キャンセル")}));
    EXPECT_FALSE(delegate().refreshingSiteIcons()) << "cancelled: offered again at once";

    // Asked while a switch is going on, the result waits until it is over.
    alerts().respondWith([](const platform::Alert&) { return AlertResponse{0, false}; });
    SimKeyboard keyboard(taps());
    // Command stays down after Tab is released, which keeps the switcher open. The assertion below
    // matters, because without an active switcher the result would have no reason to wait.
    keyboard.hold(commandFlag);
    keyboard.press(tabKey);
    keyboard.release(tabKey);
    settle();
    ASSERT_TRUE(controller().isActive());
    delegate().reloadBrowserIcons();
    EXPECT_TRUE(delegate().refreshingSiteIcons());
    statusItem().open();
    EXPECT_FALSE(statusItem().find(refreshItem)->enabled) << "one refresh at a time";
    // The refresh finishes within these two seconds, but the count stays at 2: one question from
    // the cancelled round and one from this round. The result becomes the third alert only after
    // Command is lifted and a short delay has passed.
    advance(2);
    EXPECT_FALSE(delegate().refreshingSiteIcons());
    EXPECT_EQ(alerts().shown().size(), 2) << "no result while the switcher is open";
    keyboard.lift(commandFlag);
    settle();
    advance(0.3);
    ASSERT_EQ(alerts().shown().size(), 3);
    EXPECT_EQ(alerts().shown()[2].informativeText,
              L10n::text(QStringLiteral("画像を確認できたタブ：%1$@ 件\nURLを取得できなかったタブ：%2$@ 件\n"
                                        "URLは取得できたが画像がなかったタブ：%3$@ 件"),
                         "0", "0", "0"))
        << "no browser windows: nothing counted";
}

TEST_F(MenuActionsTest, ABrowsersGrantItemAsksForItsDataFolderAndKeepsOnlyAFolderOfProfiles)
{
    // Chromium is installed first but listed second, which shows that the submenu is sorted by
    // name and not by order of installation.
    desktop().install("org.chromium.Chromium", "Chromium");
    desktop().install("com.brave.Browser", "Brave");
    launch();
    statusItem().open();
    const MenuItem* grants = statusItem().find({t("サイトアイコン"), t("アクセスを許可…")});
    ASSERT_TRUE(grants && grants->submenu);
    ASSERT_EQ(grants->submenu->size(), 2u) << "the installed browsers, by name";
    EXPECT_EQ(grants->submenu->at(0).title, "Brave");
    EXPECT_EQ(grants->submenu->at(1).title, "Chromium");
    EXPECT_EQ(grants->submenu->at(1).representedObject.toMap(),
              QVariantMap({{"folder", "chromium"}, {"name", "Chromium"}}));

    // "empty" exists but holds no profile, "chromium" has a Default profile, and "missing" is left
    // uncreated on purpose.
    const QString elsewhere = folders().home + "/elsewhere";
    QDir().mkpath(elsewhere + "/empty");
    QDir().mkpath(elsewhere + "/chromium/Default");
    // The rows run in order and share their state. `alerts` is a running total: cancelling adds
    // none, the empty and missing folders add one each, and the valid folder leaves it at 2. The
    // valid row must come last, since its stored grant would break the rows expecting none.
    const struct {
        std::optional<QString> chosen;
        std::optional<QString> granted;
        int alerts;
    } cases[] = {
        {std::nullopt, std::nullopt, 0},
        {elsewhere + "/empty", std::nullopt, 1},
        {elsewhere + "/missing", std::nullopt, 2},
        {elsewhere + "/chromium", elsewhere + "/chromium", 2},
    };
    for (const auto& example : cases) {
        const QString name = example.chosen.value_or("cancel");
        folderPanels().respondWith([&](const platform::FolderPanel&) { return example.chosen; });
        statusItem().open();
        ASSERT_TRUE(statusItem().choose({t("サイトアイコン"), t("アクセスを許可…"), "Chromium"}));
        const platform::FolderPanel& panel = folderPanels().shown().last();
        EXPECT_EQ(panel.title, L10n::text(QStringLiteral("%1$@のサイトアイコンを有効にする"), "Chromium"));
        EXPECT_EQ(panel.prompt, t("許可する"));
        EXPECT_EQ(panel.directory, folders().configuration + "/chromium") << "the usual place to confirm";
        EXPECT_EQ(alerts().shown().size(), example.alerts) << name.toStdString();
        const std::optional<QVariantMap> stored = settings().dictionaryValue(BrowserDataAccess::key);
        // A refused choice must leave the whole setting absent. A dictionary stored without a
        // "chromium" entry would read as an empty string here, which does not equal nullopt.
        EXPECT_EQ(stored ? std::optional(stored->value("chromium").toString()) : std::nullopt, example.granted)
            << name.toStdString();
    }
    EXPECT_EQ(alerts().shown()[0].message, t("サイトアイコンを有効にできませんでした"));
    EXPECT_EQ(alerts().shown()[0].informativeText,
              L10n::text(BrowserDataAccess::noBrowserDataText, folders().configuration + "/chromium"))
        << "where the browser's data usually is";
    // The two refusals are told apart in the log: the folder without profiles gives the program's
    // own error 1, while the missing folder gives POSIX 2, "no such file or directory".
    EXPECT_EQ(linesStartingWith("favicon", "folder access not saved for chromium: Pavrelle.BrowserData 1"), 1);
    EXPECT_EQ(linesStartingWith("favicon", "folder access not saved for chromium: POSIX 2"), 1);
    EXPECT_EQ(linesStartingWith("favicon", "folder access granted for chromium"), 1);
    EXPECT_EQ(BrowserDataAccess::shared().root("chromium"), elsewhere + "/chromium") << "read from the grant at once";
}
