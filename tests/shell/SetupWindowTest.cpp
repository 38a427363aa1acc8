/*
 * Drives the setup window through a launched application delegate and checks what a user would see
 * and what ends up in the settings. The window has two steps, the permission page and the keys
 * page; next moves forward and, on the second, finishes. Tests launch the delegate, let pending
 * work settle, call showSetup and then read labels and buttons from the widget tree. Permission,
 * key taps, browsers, folder panels and relaunches are simulated, so each state can be set up
 * before the window looks at it.
 */
#include "ShellTest.h"

#include "browserdata/AccessibilityBrowserInfoProvider.h"
#include "browserdata/BrowserDataAccess.h"

#include "windows/L10n.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

namespace {

// Expected texts are given by their Japanese key and looked up in the current language, so a
// comparison holds in either language.
QString t(const char* key) { return L10n::text(QString::fromUtf8(key)); }

constexpr int64_t tabKey = 48;
constexpr uint64_t commandFlag = 0x100000;
constexpr uint64_t optionFlag = 0x80000;

class SetupWindowTest : public ShellTest {
protected:
    // Needs launchDelegate first, since the delegate is dereferenced here.
    SetupWindow& window() { return delegate().setup(); }
    QStringList labels()
    {
        QStringList texts;
        // isVisibleTo asks whether a label would show if the window did, so labels on a hidden
        // page are left out even while the window itself is closed.
        for (const QLabel* label : window().window()->findChildren<QLabel*>())
            if (label->isVisibleTo(window().window()) && !label->text().isEmpty())
                texts.append(label->text());
        return texts;
    }
    QPushButton* buttonTitled(const QString& title)
    {
        for (QPushButton* button : window().window()->findChildren<QPushButton*>())
            if (button->text() == title && button->isVisibleTo(window().window()))
                return button;
        // Null means that no visible button has this title, which tests also use to show that a
        // button is absent.
        return nullptr;
    }
    // The key column of the key table, top to bottom.
    QStringList keyColumn()
    {
        QStringList keys;
        // The column is recognised by its width of 132 alone, so a change of that width in the
        // window must be made here too. The order is that of the child widgets, which matches the
        // rows only while they are created from top to bottom.
        for (const QLabel* label : window().window()->findChildren<QLabel*>())
            if (label->width() == 132 || label->maximumWidth() == 132)
                keys.append(label->text());
        return keys;
    }
    void savePicture(const QString& name)
    {
        const QString folder = QStringLiteral(PAVRELLE_BUILD_DIR "/pictures");
        QDir().mkpath(folder);
        window().window()->repaint();
        const QImage picture = window().window()->grab().toImage();
        EXPECT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(folder + u'/' + name)) << name.toStdString();
    }
};

} // namespace

TEST_F(SetupWindowTest, FinishingCompletesSetupAndClosingDefersIt)
{
    launchDelegate();
    settle();
    delegate().showSetup();
    ASSERT_TRUE(window().isVisible());
    EXPECT_EQ(window().step(), 0);
    EXPECT_TRUE(buttonTitled(t("次へ"))->isEnabled()) << "ready: trusted and running";
    EXPECT_TRUE(labels().contains(t("✓ アクセシビリティは有効です")));
    EXPECT_EQ(buttonTitled(t("Pavrelleを再起動")), nullptr);

    window().next();
    EXPECT_EQ(window().step(), 1);
    delegate().showSetup();
    EXPECT_EQ(window().step(), 0) << "showing again starts over";
    // From step 0 the first call reaches the keys page and the second finishes, which closes the
    // window and stores the completed flag.
    window().next();
    window().next();
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(settings().boolValue("PavrelleSetupCompletedV2"), true);
    EXPECT_EQ(settings().boolValue("PavrelleSetupDeferredV2"), false) << "finishing is no deferral";

    delegate().showSetup();
    // Closed on the first page, this counts as a deferral even though setup was completed before.
    window().closeWindow();
    EXPECT_EQ(settings().boolValue("PavrelleSetupDeferredV2"), true);
    delegate().showSetup();
    EXPECT_EQ(settings().boolValue("PavrelleSetupDeferredV2"), false) << "each showing clears the deferral";
}

TEST_F(SetupWindowTest, WithoutThePermissionTheFirstStepHoldsUntilServicesStart)
{
    // Set before the launch, so the delegate starts without the permission.
    setTrusted(false);
    // A stored completion must not keep the guide from opening while the permission is missing.
    settings().setBool("PavrelleSetupCompletedV2", true);
    launchDelegate();
    settle();
    ASSERT_TRUE(window().isVisible()) << "without the permission the guide opens whatever setup said";
    EXPECT_FALSE(buttonTitled(t("次へ"))->isEnabled());
    EXPECT_TRUE(labels().contains(t("アクセシビリティの許可が必要です")));
    // Calls next directly, past the disabled button, to show that the step itself refuses to
    // advance.
    window().next();
    EXPECT_EQ(window().step(), 0);

    // Trusted, but the keys are held elsewhere: the restart button stands ready.
    setTrusted(true);
    // With the permission granted, the refused tap is all that keeps the services from starting.
    taps().setRefused(platform::TapLocation::annotatedSession, true);
    window().becameActive();
    EXPECT_TRUE(labels().contains(t("許可済みです。アプリの再起動が必要です")));
    ASSERT_NE(buttonTitled(t("Pavrelleを再起動")), nullptr);

    taps().setRefused(platform::TapLocation::annotatedSession, false);
    ASSERT_NE(buttonTitled(t("アクセシビリティ設定を開く…")), nullptr);
    // Becoming active is the moment for another try. The tap is no longer refused, so the services
    // start, the first step is released and the status mark is no longer dimmed.
    window().becameActive();
    EXPECT_TRUE(delegate().servicesStarted()) << "coming back to the program starts the services";
    EXPECT_TRUE(buttonTitled(t("次へ"))->isEnabled());
    EXPECT_FALSE(statusItem().dimmed());
}

TEST_F(SetupWindowTest, ChangingTheLanguageRelaunchesWithoutDeferring)
{
    launchDelegate();
    settle();
    delegate().showSetup();
    // The argument is a position in the language menu. 0 is the current choice and 7 lies past the
    // end, so neither may relaunch; 2 is English, and it is stored as "en".
    window().changeLanguage(0);
    EXPECT_EQ(relauncher().relaunches(), 0) << "the language already chosen";
    window().changeLanguage(7);
    EXPECT_EQ(relauncher().relaunches(), 0);
    window().changeLanguage(2);
    EXPECT_EQ(relauncher().relaunches(), 1);
    EXPECT_EQ(settings().stringValue("PavrelleLanguage"), QString("en"));
    window().closeWindow();
    // Compared with NE, so both a stored false and a missing value pass.
    EXPECT_NE(settings().boolValue("PavrelleSetupDeferredV2"), true) << "a close for a relaunch is no deferral";
}

TEST_F(SetupWindowTest, KeyTableFollowsTheShortcutsAndKeepOpenMode)
{
    launchDelegate();
    settle();
    // The first row shows the first enabled binding, so a disabled Option Tab listed ahead of
    // Command Tab is passed over. With no binding enabled, as in the second case, it falls back to
    // ⌘ Tab. Keep-open mode drops the row for letting go of the keys, leaving seven rows instead
    // of eight, and adds ⌥ beside Enter and typing beside ⌘F.
    const struct {
        QList<HotkeyTap::Binding> bindings;
        bool keepOpen;
        QStringList keys;
    } cases[] = {
        {{{tabKey, optionFlag, "Tab", false}, {tabKey, commandFlag, "Tab", true}},
         false,
         {"⌘ Tab", "Tab  ← →", "↑ ↓", "⌘F", "Enter", t("キーを離す"), "⌘W  ⌘Q", "Esc"}},
        {{{tabKey, optionFlag, "Tab", false}},
         true,
         {"⌘ Tab", "Tab  ← →", "↑ ↓", t("⌘F・文字を入力"), "Enter  ⌥", "⌘W  ⌘Q", "Esc"}},
        {{{tabKey, optionFlag, "Tab", true}}, false, {"⌥ Tab", "Tab  ← →", "↑ ↓", "⌘F", "Enter", t("キーを離す"), "⌘W  ⌘Q", "Esc"}},
    };
    for (const auto& example : cases) {
        hotkeyTap().setBindings(example.bindings);
        hotkeyTap().setKeepOpen(example.keepOpen);
        // Showing comes after the changes to the tap, so the table is read from the new bindings
        // and mode; it also returns to step 0, from where one next reaches the keys page.
        delegate().showSetup();
        window().next();
        EXPECT_EQ(keyColumn(), example.keys);
    }
}

TEST_F(SetupWindowTest, PicturesOfBothPagesInJapaneseAndEnglish)
{
    // An installed browser makes the keys page include the offer to read its data folder, so the
    // pictures show that part too.
    desktop().install("org.chromium.Chromium", "Chromium");
    for (const char* language : {"ja", "en"}) {
        // A new language comes with a new start of the program.
        settings().setString("PavrelleLanguage", QString::fromLatin1(language));
        launchDelegate();
        settle();
        delegate().showSetup();
        EXPECT_EQ(window().window()->windowTitle(), t("Pavrelleの初期設定"));
        savePicture(QStringLiteral("onboarding-permission-%1.png").arg(language));
        window().next();
        EXPECT_TRUE(labels().contains(t("一覧を開く")));
        savePicture(QStringLiteral("onboarding-keys-%1.png").arg(language));
        window().closeWindow();
    }
}

// A wrapped text narrower than its page once made the layout short of a line, and the
// language menu above it was squeezed to a sliver.
TEST_F(SetupWindowTest, EveryControlOnBothPagesGetsTheHeightItNeeds)
{
    settings().setString("PavrelleLanguage", QStringLiteral("en"));
    launchDelegate();
    settle();
    delegate().showSetup();
    for (int step = 0; step < 2; ++step) {
        // The layout has to be applied before heights are measured.
        settle();
        const QWidget* page = window().window()->findChild<QScrollArea*>()->widget();
        ASSERT_NE(page, nullptr);
        for (const QWidget* view : page->findChildren<QWidget*>()) {
            // A view with no width has no meaningful height to compare.
            if (!view->isVisibleTo(page) || view->width() == 0)
                continue;
            // Wrapped text needs more height the narrower it gets, so such views are asked about
            // the width they really have. The others are held to their minimum hint; a plain
            // widget without a layout hints -1 and so passes.
            const int needed = view->hasHeightForWidth() ? view->heightForWidth(view->width()) : view->minimumSizeHint().height();
            EXPECT_GE(view->height(), needed) << "step " << step << ": " << view->metaObject()->className() << " "
                                              << qPrintable(view->accessibleName());
        }
        window().next();
    }
}

TEST_F(SetupWindowTest, ABrowserRunningWithItsAccessibilityOffIsNamedWithItsFlagUntilItQuits)
{
    constexpr pid_t browserPid = 40;
    launch(browserPid, "org.chromium.Chromium");
    // The toolkit name marks the application as Chromium-based, which is how the provider can tell
    // that the flag applies to it.
    desktop().setAttribute(desktop().applicationElement(browserPid), AccessibilityBrowserInfoProvider::toolkitNameAttribute,
                           AccessibilityBrowserInfoProvider::chromiumToolkit);
    desktop().openWindow(browserPid, 10, {.title = "New Tab - Chromium"});
    launchDelegate();
    settle();
    delegate().showSetup();
    advance(1);
    // Reads the labels anew at each call and keeps those that contain the flag, so the count
    // follows the window as time advances.
    const auto notes = [this] {
        return labels().filter(AccessibilityBrowserInfoProvider::forceAccessibilityFlag);
    };
    ASSERT_EQ(notes().size(), 1) << "the open window learns of the browser as it is found";
    EXPECT_TRUE(notes().first().startsWith(QStringLiteral("Chromium"))) << "named as the application is";

    // A second window of the same browser adds no second note.
    desktop().openWindow(browserPid, 11, {.title = "Other - Chromium"});
    advance(1);
    EXPECT_EQ(notes().size(), 1);

    desktop().quit(browserPid);
    advance(1);
    EXPECT_TRUE(notes().isEmpty()) << "a browser that quit is no longer named";
}

TEST_F(SetupWindowTest, TheKeysPageOffersEachInstalledBrowsersDataFolderAndKeepsItsGrant)
{
    const QString offer = t("タブのサイトアイコンは、ブラウザのデータフォルダから読み取ります（任意）。");
    launchDelegate();
    settle();
    delegate().showSetup();
    window().next();
    EXPECT_FALSE(labels().contains(offer)) << "no browser installed, no offer";
    window().closeWindow();

    // Installed between two showings, since the offer is expected to follow the browsers present
    // when the window is shown again.
    desktop().install("org.chromium.Chromium", "Chromium");
    desktop().install("com.vivaldi.Vivaldi", "Vivaldi");
    delegate().showSetup();
    window().next();
    EXPECT_TRUE(labels().contains(offer));
    // The button title is a pattern filled with the browser's name, so each browser has a button
    // of its own.
    const QString allowChromium = L10n::text(QStringLiteral("%1$@のアクセスを許可…"), "Chromium");
    ASSERT_TRUE(buttonTitled(L10n::text(QStringLiteral("%1$@のアクセスを許可…"), "Vivaldi")));
    ASSERT_TRUE(buttonTitled(allowChromium));

    // Lies outside the configuration folder where the first panel opens, so the stored grant can't
    // be mistaken for the default.
    const QString data = folders().home + "/elsewhere/chromium";
    QDir().mkpath(data + "/Profile 1");
    folderPanels().respondWith([&](const platform::FolderPanel&) { return data; });
    buttonTitled(allowChromium)->click();
    ASSERT_EQ(folderPanels().shown().size(), 1);
    EXPECT_EQ(folderPanels().shown()[0].directory, folders().configuration + "/chromium");
    EXPECT_EQ(settings().dictionaryValue(BrowserDataAccess::key), QVariantMap({{"chromium", data}}));
    // The shared access object must know the new folder at once, without a restart.
    EXPECT_EQ(BrowserDataAccess::shared().root("chromium"), data);
    EXPECT_EQ(window().step(), 1) << "the page is shown again";
    ASSERT_TRUE(buttonTitled(allowChromium));

    // The panel opens on the folder granted before.
    folderPanels().respondWith([](const platform::FolderPanel&) { return std::nullopt; });
    // The panel now answers with no folder, as when the user cancels. The earlier grant must
    // survive that, which the last check of the dictionary confirms.
    buttonTitled(allowChromium)->click();
    ASSERT_EQ(folderPanels().shown().size(), 2);
    EXPECT_EQ(folderPanels().shown()[1].directory, data);
    EXPECT_EQ(settings().dictionaryValue(BrowserDataAccess::key), QVariantMap({{"chromium", data}}));
}
