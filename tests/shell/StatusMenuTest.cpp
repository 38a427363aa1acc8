/*
 * Checks the status item's menu as a user would meet it: its items and marks, the state line on
 * top, and what choosing an item changes. The menu is built when it opens, so tests change a
 * setting, the permission or the tap, open the menu and read the result. Items are found by the
 * path of their translated titles. The last test leaves the menu aside and measures the pixels of
 * the drawn mark.
 */
#include "ShellTest.h"

#include "shell/PavrelleMark.h"

#include "windows/L10n.h"

namespace {

using platform::MenuItem;

QString t(const char* key) { return L10n::text(QString::fromUtf8(key)); }
// Only the part after the dash is translated; the program's name stays as it is.
QString statusLine(const char* key) { return QStringLiteral("Pavrelle — ") + t(key); }

constexpr uint64_t optionFlag = 0x80000;

class StatusMenuTest : public ShellTest {
protected:
    // The titles of the top level as they read, "-" for a separator.
    QStringList topLevel()
    {
        QStringList titles;
        // Opens the menu anew at each call, so the titles reflect the state at that moment.
        for (const MenuItem& item : statusItem().open())
            titles.append(item.isSeparator ? QStringLiteral("-") : item.title);
        return titles;
    }
    const MenuItem& item(const QStringList& path)
    {
        // Looks an item up without opening the menu, so a test opens it first, directly or through
        // topLevel.
        const MenuItem* found = statusItem().find(path);
        EXPECT_TRUE(found) << path.join(" > ").toStdString();
        // Static, so the reference returned for a missing item stays valid; the failure is
        // recorded and the test goes on with an empty item.
        static const MenuItem none;
        return found ? *found : none;
    }
};

} // namespace

TEST_F(StatusMenuTest, RunningMenuHoldsEveryItemInOrderWithItsMarks)
{
    launchDelegate();
    settle();
    const QStringList expected{
        statusLine("動作中"),
        "-",
        t("Pavrelleを有効にする"),
        t("切り替えショートカット"),
        t("ツリーの並び順"),
        t("先頭に履歴（アプリをまたいだ最近の場所）を表示"),
        t("ほかの操作スペースのウィンドウも表示"),
        t("サイトアイコン"),
        "-",
        t("言語（選択すると再起動）"),
        t("使い方・初期設定…"),
        t("ログイン時に起動"),
        "-",
        t("Pavrelleを再起動"),
        t("Pavrelleを終了"),
    };
    EXPECT_EQ(topLevel(), expected) << "no update item in a build without an updater, no settings item while trusted";
    EXPECT_FALSE(item({statusLine("動作中")}).enabled);
    EXPECT_EQ(item({t("Pavrelleを有効にする")}).state, MenuItem::State::on);
    EXPECT_EQ(item({t("Pavrelleを終了")}).keyEquivalent, "q");

    const MenuItem& shortcuts = item({t("切り替えショートカット")});
    ASSERT_TRUE(shortcuts.submenu);
    // Position 0 is the binding, 1 the separator, 2 adds a shortcut and 3 is the keep-open switch.
    ASSERT_EQ(shortcuts.submenu->size(), 4u) << "the default binding, a separator and the two fixed items";
    EXPECT_EQ(shortcuts.submenu->at(0).title, "⌘ Tab");
    EXPECT_EQ(shortcuts.submenu->at(0).state, MenuItem::State::on);
    // The key code and the modifier flags joined by a colon: 48 is Tab, and 1048576 is 0x100000,
    // the Command flag.
    EXPECT_EQ(shortcuts.submenu->at(0).representedObject.toString(), "48:1048576");
    EXPECT_TRUE(shortcuts.submenu->at(1).isSeparator);
    EXPECT_TRUE(shortcuts.submenu->at(2).enabled) << "adding a shortcut needs running services";

    const MenuItem& languages = item({t("言語（選択すると再起動）")});
    ASSERT_TRUE(languages.submenu);
    ASSERT_EQ(languages.submenu->size(), 3u);
    EXPECT_EQ(languages.submenu->at(0).representedObject.toString(), "system");
    EXPECT_EQ(languages.submenu->at(0).state, MenuItem::State::on);

    const MenuItem& grants = item({t("サイトアイコン"), t("アクセスを許可…")});
    // The submenu itself must exist, only without entries.
    EXPECT_TRUE(grants.submenu && grants.submenu->empty()) << "no browser is installed";
}

TEST_F(StatusMenuTest, StatusLineAndItemsFollowTheStateOfTheMoment)
{
    setTrusted(false);
    launchDelegate();
    settle();
    EXPECT_EQ(topLevel().first(), statusLine("アクセシビリティ権限が未許可です"));
    EXPECT_TRUE(topLevel().contains(t("アクセシビリティ設定を開く…")));
    EXPECT_FALSE(item({t("切り替えショートカット"), t("ショートカットを追加…")}).enabled);
    EXPECT_TRUE(statusItem().dimmed());

    setTrusted(true);
    // Permission is granted but the tap can't be made. The state line must name this cause, and
    // the item that opens the accessibility settings must go, since it would no longer help.
    taps().setRefused(platform::TapLocation::annotatedSession, true);
    delegate().startServices();
    EXPECT_TRUE(delegate().tapFailed());
    EXPECT_EQ(topLevel().first(), statusLine("キー監視を開始できません（再起動してください）"));
    EXPECT_FALSE(topLevel().contains(t("アクセシビリティ設定を開く…")));
    EXPECT_TRUE(statusItem().dimmed());

    taps().setRefused(platform::TapLocation::annotatedSession, false);
    // A failed start can be repeated; this second call clears the failure without a new launch.
    delegate().startServices();
    settle();
    EXPECT_EQ(topLevel().first(), statusLine("動作中"));
    EXPECT_FALSE(statusItem().dimmed());

    // The same item switches monitoring off and on again, so choosing it twice returns to the
    // running state.
    ASSERT_TRUE(statusItem().choose({t("Pavrelleを有効にする")}));
    EXPECT_TRUE(statusItem().dimmed()) << "switching monitoring off dims the mark at once";
    EXPECT_FALSE(hotkeyTap().enabled());
    // topLevel opens the menu again, which the check of the item's mark on the next line relies
    // on.
    EXPECT_EQ(topLevel().first(), statusLine("一時停止中"));
    EXPECT_EQ(item({t("Pavrelleを有効にする")}).state, MenuItem::State::off);
    ASSERT_TRUE(statusItem().choose({t("Pavrelleを有効にする")}));
    EXPECT_FALSE(statusItem().dimmed());
}

TEST_F(StatusMenuTest, EachOpeningIsBuiltAnewFromTheSettings)
{
    launchDelegate();
    settle();
    statusItem().open();
    ASSERT_TRUE(statusItem().choose({t("ツリーの並び順"), t("表示順（サイドバーと同じ）")}));
    EXPECT_EQ(settings().boolValue("PavrelleTreeRecencyOrder"), false);
    statusItem().open();
    // The two orders exclude each other: choosing one must also clear the mark of the other.
    EXPECT_EQ(item({t("ツリーの並び順"), t("表示順（サイドバーと同じ）")}).state, MenuItem::State::on);
    EXPECT_EQ(item({t("ツリーの並び順"), t("最近使った順")}).state, MenuItem::State::off);
    ASSERT_TRUE(statusItem().choose({t("ツリーの並び順"), t("最近使った順")}));
    EXPECT_EQ(settings().boolValue("PavrelleTreeRecencyOrder"), true);

    // A change made while the menu is closed shows at the next opening.
    settings().setBool("PavrelleShowsPlaceHistory", true);
    // Set on the tap itself rather than in the settings, so the mark at the next opening shows
    // that the menu follows the tap's mode.
    hotkeyTap().setKeepOpen(true);
    statusItem().open();
    EXPECT_EQ(item({t("先頭に履歴（アプリをまたいだ最近の場所）を表示")}).state, MenuItem::State::on);
    EXPECT_EQ(item({t("切り替えショートカット"), t("キーを離しても選択画面を開いたままにする")}).state, MenuItem::State::on);
    ASSERT_TRUE(statusItem().choose({t("切り替えショートカット"), t("キーを離しても選択画面を開いたままにする")}));
    EXPECT_FALSE(hotkeyTap().keepOpen());
}

TEST_F(StatusMenuTest, DiagnosticsItemShowsOnlyWhileOptionIsHeldAsTheMenuOpens)
{
    launchDelegate();
    settle();
    // The simulated modifiers are set before topLevel opens the menu, since it is at that moment
    // that Option is looked at.
    taps().setCurrentFlags(optionFlag);
    QStringList titles = topLevel();
    const qsizetype diagnostics = titles.indexOf(t("診断情報をコピー"));
    // indexOf gives -1 for a missing title, so the test stops here before reading the entry after
    // it.
    ASSERT_GE(diagnostics, 0);
    EXPECT_EQ(titles[diagnostics + 1], t("ログイン時に起動"));
    taps().setCurrentFlags(0);
    EXPECT_FALSE(topLevel().contains(t("診断情報をコピー")));
}

TEST_F(StatusMenuTest, MarkIsATemplateWithinItsImage)
{
    launchDelegate();
    settle();
    ASSERT_TRUE(statusItem().image());
    EXPECT_EQ(statusItem().image()->accessibilityDescription, "Pavrelle");
    const QImage mark = PavrelleMark::menuImage();
    const double ratio = mark.devicePixelRatio();
    // The bounds start inside out, so the first pixel found sets all four. If nothing is drawn,
    // right stays at -1.
    int left = mark.width(), right = -1, top = mark.height(), bottom = -1;
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x)
            if (qAlpha(mark.pixel(x, y)) > 64) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "the mark is drawn";
    // The mark spans about 2.2 to 17.2 points across and 3.5 to 15.9 points up from the bottom.
    EXPECT_NEAR(left / ratio, 2.2, 1.0);
    // right is the index of the last drawn pixel, and its outer edge lies one further. At two
    // pixels per point, right = 33 gives 34 / 2 = 17.0, within a point of 17.2.
    EXPECT_NEAR((right + 1) / ratio, 17.2, 1.0);
    // Rows count down from the top while the expected heights count up from the bottom, hence the
    // subtraction. In an image of 20 points at two pixels per point, bottom = 32 gives 20 - 33 / 2
    // = 3.5.
    EXPECT_NEAR(PavrelleMark::imagePoints - (bottom + 1) / ratio, 3.5, 1.0);
    EXPECT_NEAR(PavrelleMark::imagePoints - top / ratio, 15.9, 1.0);
}
