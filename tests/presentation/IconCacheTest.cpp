/*
 * Checks how IconCache makes, shares and drops tile images. Most tests pass it a lookup function
 * that counts its calls, so a repeated request can be told from a fresh one; equal cacheKey values
 * show that two results share one image. Entries belong to processes, and favicon tiles belong to
 * windows of a process, so removing a process has to take its window tiles along. The last test
 * uses the default lookup, which reads from the simulated desktop.
 */
#include "presentation/IconCache.h"

#include "support/SimDesktopTest.h"

#include <gtest/gtest.h>

namespace {

QImage solid(QColor color)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

WindowItem window(pid_t pid, const QString& bundle)
{
    WindowItem item;
    item.pid = pid;
    item.bundleID = bundle;
    return item;
}

} // namespace

class IconCacheTest : public ::testing::Test {
protected:
    // Processes 42 and 43 return equal pixels, 44 a different colour, and any other number no icon
    // at all.
    IconCache cache{[this](pid_t pid) -> std::optional<QImage> {
        ++lookups;
        if (pid == 42 || pid == 43)
            return solid(Qt::red);
        if (pid == 44)
            return solid(Qt::blue);
        return std::nullopt;
    }};
    // Declared after the cache and so initialised after it, which means counting starts at zero
    // once the cache exists.
    int lookups = 0;
};

TEST_F(IconCacheTest, EveryImageIs128PointsFrom256Pixels)
{
    for (const QImage& image : {cache.icon(42), cache.historyIcon(), cache.groupInitial(QStringLiteral("あ")),
                                cache.faviconIcon(solid(Qt::green), 42)}) {
        // 256 pixels for 128 points is a device pixel ratio of 2.
        EXPECT_EQ(image.size(), QSize(256, 256));
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(128, 128));
    }
    // The application's own icon fills the tile.
    EXPECT_EQ(QColor(cache.icon(42).pixel(128, 128)), QColor(Qt::red));
}

TEST_F(IconCacheTest, AMissingApplicationGetsTheGenericIconOnce)
{
    const QImage generic = cache.icon(7);
    EXPECT_FALSE(generic.isNull());
    EXPECT_EQ(cache.icon(7).cacheKey(), generic.cacheKey());
    EXPECT_EQ(lookups, 1);
    // Removal also forgets that the process had no icon, so the next request looks it up again.
    cache.remove(7);
    cache.icon(7);
    EXPECT_EQ(lookups, 2);
}

TEST_F(IconCacheTest, ProcessesWithEqualIconsShareOneImage)
{
    // 42 and 43 give equal pixels in images of their own; 7 and 8 have no icon.
    const QImage red = cache.icon(42);
    EXPECT_EQ(cache.icon(43).cacheKey(), red.cacheKey());
    EXPECT_EQ(cache.icon(8).cacheKey(), cache.icon(7).cacheKey());
    EXPECT_NE(cache.icon(7).cacheKey(), red.cacheKey());
    EXPECT_NE(cache.icon(44).cacheKey(), red.cacheKey());
    EXPECT_EQ(QColor(cache.icon(44).pixel(128, 128)), QColor(Qt::blue));
    // Every process is still asked for its own icon.
    EXPECT_EQ(lookups, 5);
    // One process going takes nothing from the other.
    cache.remove(42);
    EXPECT_EQ(QColor(cache.icon(43).pixel(128, 128)), QColor(Qt::red));
    EXPECT_EQ(QColor(cache.icon(42).pixel(128, 128)), QColor(Qt::red));
    // Process 42 had to be asked again after its removal, while 43 was still cached.
    EXPECT_EQ(lookups, 6);
}

TEST_F(IconCacheTest, WindowTilesComeAndGoWithTheirFavicons)
{
    // Clearing a favicon that was never set reports false. Setting one, or clearing an existing
    // one, reports true.
    EXPECT_FALSE(cache.setFavicon(std::nullopt, 100, 42));
    EXPECT_TRUE(cache.setFavicon(solid(Qt::green), 100, 42));
    EXPECT_TRUE(cache.setFavicon(solid(Qt::blue), 101, 42));
    EXPECT_TRUE(cache.setFavicon(solid(Qt::blue), 200, 7));
    ASSERT_TRUE(cache.windowFavicon(100));
    EXPECT_EQ(QColor(cache.windowFavicon(100)->pixel(0, 0)), QColor(Qt::green));
    EXPECT_TRUE(cache.windowIcon(100));
    EXPECT_TRUE(cache.setFavicon(std::nullopt, 100, 42));
    EXPECT_FALSE(cache.windowIcon(100));
    // Window 101 belongs to process 42 and goes with it; window 200 belongs to process 7 and
    // stays.
    cache.remove(42);
    EXPECT_FALSE(cache.windowIcon(101));
    EXPECT_FALSE(cache.windowFavicon(101));
    EXPECT_TRUE(cache.windowIcon(200));
}

TEST_F(IconCacheTest, PrefetchRendersNewProcessesAndRenewsAReusedNumber)
{
    // The repeated window of process 42 costs no second lookup, so there are two for three
    // windows.
    cache.prefetch({window(42, QStringLiteral("a")), window(42, QStringLiteral("a")), window(7, QStringLiteral("b"))});
    EXPECT_EQ(lookups, 2);
    cache.icon(42);
    EXPECT_EQ(lookups, 2);
    cache.setFavicon(solid(Qt::green), 300, 42);
    // Process 42 now belongs to another application: its old tiles must not show.
    cache.prefetch({window(42, QStringLiteral("c"))});
    // The number is the same but the bundle differs, which forces a new lookup and drops the
    // favicon tile of window 300.
    EXPECT_EQ(lookups, 3);
    EXPECT_FALSE(cache.windowIcon(300));
}

TEST_F(IconCacheTest, TheHistoryTileIsMadeOnce)
{
    EXPECT_EQ(cache.historyIcon().cacheKey(), cache.historyIcon().cacheKey());
}

TEST_F(IconCacheTest, GroupInitialsAreBoundedByEmptyingTheTable)
{
    const QImage first = cache.groupInitial(QStringLiteral("A"));
    EXPECT_EQ(cache.groupInitial(QStringLiteral("A")).cacheKey(), first.cacheKey());
    // The loop adds 127 distinct characters to the "A" above and fills the table to 128.
    for (int i = 1; i < 128; ++i)
        cache.groupInitial(QString(QChar(0x4E00 + i)));
    EXPECT_EQ(cache.groupInitialCount(), 128);
    cache.groupInitial(QStringLiteral("Z"));
    // The next new initial empties the full table before it is stored, so it is the sole entry
    // left.
    EXPECT_EQ(cache.groupInitialCount(), 1);
}

class IconCacheWorkspaceTest : public SimDesktopTest {};

TEST_F(IconCacheWorkspaceTest, ByDefaultTheWorkspaceGivesTheApplicationIcons)
{
    launch(42, QStringLiteral("com.example.red"));
    desktop().setIcon(42, solid(Qt::red));
    // This process runs without an icon of its own, so its tile must differ from the red one.
    launch(7, QStringLiteral("com.example.plain"));
    IconCache cache;
    EXPECT_EQ(QColor(cache.icon(42).pixel(128, 128)), QColor(Qt::red));
    EXPECT_NE(QColor(cache.icon(7).pixel(128, 128)), QColor(Qt::red));
}
