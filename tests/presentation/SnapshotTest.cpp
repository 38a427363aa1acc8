// Renders the panels offscreen into PNG files under the build folder
// (tests/presentation/snapshots/), so a person can look at them.

#include "support/PresentationTest.h"

#include "platform/canvas/TextSystem.h"
#include "presentation/IconCache.h"
#include "presentation/QuitConfirmationCard.h"
#include "presentation/SwitcherGridView.h"
#include "presentation/SwitcherPanel.h"
#include "presentation/SwitcherSearchField.h"
#include "presentation/SwitcherWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QPixmap>

namespace {

// The positions matter: applications() gives index 1 the tab previews, index 2 the pin and index 5
// the media mark, and the tests pass the same indexes as the selection.
const QStringList applicationNames{QStringLiteral("Finder"), QStringLiteral("Chromium"), QStringLiteral("メール"),
                                   QStringLiteral("Terminal"), QStringLiteral("カレンダー"), QStringLiteral("Slack"),
                                   QStringLiteral("メモ"), QStringLiteral("Figma")};

QImage tint(QColor color)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

} // namespace

// The parameter picks the appearance, so each test runs once light and once dark and writes its
// own set of pictures.
class SnapshotTest : public PresentationTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        display().setOptions({GetParam(), false, false, false});
        display().setCompositor(false); // opaque surfaces photograph without a desktop behind them
        // The visible frame is 25 points shorter than the screen. As y counts up, the missing
        // strip is at the top. The mouse is put inside this screen because panels open on the
        // screen under it.
        screens().setScreens({{QRectF(0, 0, 1600, 1000), QRectF(0, 0, 1600, 975)}});
        screens().setMouseLocation({800, 500});
    }

    QString appearanceName() const { return GetParam() ? QStringLiteral("dark") : QStringLiteral("light"); }

    // Saves the window as a PNG and checks that something was drawn.
    void save(QWidget* window, const QString& name)
    {
        const QImage image = window->grab().toImage();
        // A failed ASSERT leaves only this function, so the calling test carries on with its next
        // step.
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(image.width(), 100);
        // Looks at every seventh pixel in both directions, so an 800 by 350 picture needs 115 x 50
        // = 5750 reads instead of 280000. A window with nothing but its background would give too
        // few colours to pass.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = 0; x < image.width(); x += 7)
                colours.insert(image.pixel(x, y));
        }
        EXPECT_GT(colours.size(), 8) << name.toStdString();
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("snapshots"));
        // QImage::save does not create folders. mkpath also succeeds when the folder already
        // exists, so repeated runs are fine.
        QDir().mkpath(folder);
        // The appearance is part of the name, as in grid-dark.png, so the two runs do not
        // overwrite each other.
        const QString path = QDir(folder).filePath(name + QLatin1Char('-') + appearanceName() + QStringLiteral(".png"));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }

    QList<DisplayItem> applications()
    {
        QList<DisplayItem> items;
        for (int i = 0; i < applicationNames.size(); ++i) {
            DisplayItem item;
            item.label = applicationNames[i];
            item.icon = icons.groupInitial(applicationNames[i].left(1));
            item.pinnedApp = i == 2;
            item.mediaActive = i == 5;
            item.canDrill = true;
            if (i == 1) {
                // The gap in the middle is a tab without a picture, so one tile shows both cases
                // next to the overflow count.
                item.tabPreviews = {tint(QColor(66, 133, 244)), std::nullopt, tint(QColor(52, 168, 83))};
                item.tabPreviewOverflow = 12;
            }
            items.append(item);
        }
        return items;
    }

    QList<DisplayItem> windowRows()
    {
        QList<DisplayItem> rows;
        const QStringList titles{QStringLiteral("設計メモ — 週次レビュー"), QStringLiteral("Release checklist"),
                                 QStringLiteral("Inbox (12)"), QStringLiteral("予算 2027 年度.xlsx")};
        for (int i = 0; i < titles.size(); ++i) {
            DisplayItem row;
            row.label = titles[i];
            // The hues are 0, 70, 140 and 210, far enough apart to tell the rows from each other.
            row.listFavicon = tint(QColor::fromHsv(i * 70, 160, 220));
            row.listTrailing = QStringLiteral("%1分前").arg(i * 5 + 1);
            row.duplicateTab = i == 2;
            rows.append(row);
        }
        return rows;
    }

    IconCache icons;
};

// A missing glyph is usually drawn as an empty box, and the colour count in save() would not
// notice that.
TEST_P(SnapshotTest, JapaneseTextHasGlyphs)
{
    const QFont font = platform::TextSystem::shared().qtFont(platform::Font::system(13), 72);
    EXPECT_TRUE(QFontMetricsF(font).inFont(QChar(0x65E5))); // 日
    EXPECT_TRUE(QFontMetricsF(font).inFont(QChar(0x30E1))); // メ
}

TEST_P(SnapshotTest, GridOfEightApplications)
{
    SwitcherPanel grid(false);
    grid.present(applications(), 1, std::nullopt, true);
    save(grid.window(), QStringLiteral("grid"));
}

TEST_P(SnapshotTest, PeekListWithWindows)
{
    SwitcherPanel grid(false);
    grid.footerVisible = false;
    grid.present(applications(), 2, std::nullopt, true);
    SwitcherPanel list(true);
    list.prefersWideList = true;
    list.gridView->listHeading = QStringLiteral("メール");
    // The list is placed against the grid's frame, so the grid has to be presented first.
    list.present(windowRows(), 1, grid.frame(), false);
    save(list.window(), QStringLiteral("peek-list"));
}

// Covers three kinds of row in one list: a group heading, the indented tabs under it, and a loose
// row with a different role that follows the group.
TEST_P(SnapshotTest, TabGroupAndTabs)
{
    QList<DisplayItem> rows;
    DisplayItem group;
    group.label = QStringLiteral("調査 (3)");
    group.listRole = 1;
    group.listSymbol = QStringLiteral("number");
    group.canDrill = true;
    rows.append(group);
    for (const QString& title : {QStringLiteral("Qt Documentation"), QStringLiteral("EWMH 仕様"), QStringLiteral("AT-SPI")}) {
        DisplayItem tab;
        tab.label = title;
        tab.indent = 1;
        tab.listFavicon = tint(QColor(200, 120, 40));
        rows.append(tab);
    }
    DisplayItem loose;
    loose.label = QStringLiteral("新しいタブ");
    loose.listRole = 2;
    loose.mediaActive = true;
    rows.append(loose);
    SwitcherPanel list(true);
    list.prefersWideList = true;
    list.gridView->listHeading = QStringLiteral("Chromium");
    list.present(rows, 1, QRectF(300, 600, 1000, 300), false);
    save(list.window(), QStringLiteral("tab-group"));

    // The tile footer lists a browser window's tabs.
    QList<DisplayItem> tiles = applications();
    // Nine tabs, where only the first sets the second field and only the seventh sets the third,
    // so marked and plain tabs appear side by side.
    for (int i = 0; i < 9; ++i)
        tiles[1].tabs.append({QStringLiteral("タブ %1").arg(i + 1), i == 0, i == 6});
    tiles[1].detailSubtitle = QStringLiteral("ウィンドウ 2 個");
    SwitcherPanel grid(false);
    // Without an anchor and with false as the last argument the panel is centred and takes the
    // larger layout, instead of hanging as a strip at the top.
    grid.present(tiles, 1, std::nullopt, false);
    save(grid.window(), QStringLiteral("tab-rows"));
}

TEST_P(SnapshotTest, SearchWithNoMatch)
{
    SwitcherPanel grid(false);
    grid.gridView->searchField->show();
    grid.gridView->searchField->setText(QStringLiteral("zzz"));
    // Index 0 is passed although there are no items, so layout and drawing have to cope with a
    // selection that points at nothing.
    grid.present({}, 0, std::nullopt, true);
    save(grid.window(), QStringLiteral("search-no-match"));
}

TEST_P(SnapshotTest, QuitCard)
{
    SwitcherPanel grid(false);
    grid.gridView->confirmationNotice = QStringLiteral("「メール」を終了しますか？");
    grid.gridView->overflowNotice = grid.gridView->confirmationNotice;
    grid.present(applications(), 2, std::nullopt, true);
    // The card has a window of its own, so a picture of the grid's window would not contain it.
    save(grid.quitCard->window(), QStringLiteral("quit-card"));
}

// The generator names each run dark or light, which is easier to read in test results than a
// number.
INSTANTIATE_TEST_SUITE_P(Appearances, SnapshotTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "dark" : "light"; });
