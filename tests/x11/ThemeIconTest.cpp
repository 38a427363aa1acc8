/*
 * Tests finding an icon image by name or by path in data folders built anew for each test. Every
 * file is a square of one colour, so the colour at the centre of the loaded image tells which file
 * was chosen. The cases cover hicolor folders, plain pixmaps and pixmaps with their size in the
 * file name.
 */
#include "platform/x11/ThemeIcon.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::x11::ThemeIcon::load;

namespace {

// A name no installed theme holds.
const QString kName = QStringLiteral("pavrelle-theme-icon-test");

void writeSquare(const QString& path, int side, QColor colour)
{
    // QImage::save does not create missing folders.
    QDir().mkpath(QFileInfo(path).path());
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(image.save(path));
}

QColor centre(const std::optional<QImage>& image)
{
    // With no image an invalid colour is returned, so the comparison fails instead of reading an
    // empty optional.
    return image ? image->pixelColor(image->width() / 2, image->height() / 2) : QColor();
}

} // namespace

TEST(ThemeIconTest, ANameIsFoundInTheHicolorAndPixmapsFolders)
{
    QTemporaryDir home, system;
    writeSquare(system.path() + "/icons/hicolor/32x32/apps/" + kName + ".png", 32, Qt::red);
    writeSquare(system.path() + "/icons/hicolor/128x128/apps/" + kName + ".png", 128, Qt::blue);
    writeSquare(home.path() + "/pixmaps/" + kName + "-pixmap.png", 48, Qt::green);
    const QStringList folders{home.path(), system.path()};

    // The size closest to the one asked for wins.
    const auto large = load(kName, 256, folders);
    ASSERT_TRUE(large);
    // Both files are smaller than 256, and 128 is the nearer.
    EXPECT_EQ(centre(large), QColor(Qt::blue));
    EXPECT_EQ(centre(load(kName, 32, folders)), QColor(Qt::red));
    EXPECT_EQ(centre(load(kName + "-pixmap", 256, folders)), QColor(Qt::green));
}

TEST(ThemeIconTest, APathIsReadAsItIsAndNothingElseLeavesTheFolders)
{
    QTemporaryDir data;
    const QString file = data.path() + "/own.png";
    writeSquare(file, 64, Qt::green);
    // Pasting "elsewhere/" and the name into the apps path would reach this file, yet a name with
    // a folder in it must find nothing.
    writeSquare(data.path() + "/icons/hicolor/64x64/apps/elsewhere/" + kName + ".png", 64, Qt::red);

    // An absolute path needs no folders at all, hence the empty list.
    EXPECT_EQ(centre(load(file, 256, {})), QColor(Qt::green));
    EXPECT_FALSE(load(data.path() + "/missing.png", 256, {}));
    EXPECT_FALSE(load("elsewhere/" + kName, 256, {data.path()}));
    EXPECT_FALSE(load(kName + "-absent", 256, {data.path()}));
    EXPECT_FALSE(load(QString(), 256, {data.path()}));
}

TEST(ThemeIconTest, APixmapsFolderKeepsSizesApartInTheFileName)
{
    QTemporaryDir data;
    const QString pixmaps = data.path() + "/pixmaps/";
    writeSquare(pixmaps + kName + "_48x48.xpm", 48, Qt::green);
    writeSquare(pixmaps + kName + "_32x32.png", 32, Qt::red);
    // Other names, or other words where the size stands, are not the icon.
    for (const QString& other : {kName + "-extra_48x48.png", kName + "_48x.png", kName + "_x48.png",
                                 kName + "_big.png", kName + "_4sx48.png", kName + "_48x48.bmp", kName + "_.png",
                                 "x" + kName + "_48x48.png"})
        writeSquare(pixmaps + other, 16, Qt::blue);

    // The order is checked as well: 32 comes before 48 although it was written later.
    EXPECT_EQ(platform::x11::ThemeIcon::sizedPixmaps(kName, pixmaps),
              QStringList({pixmaps + kName + "_32x32.png", pixmaps + kName + "_48x48.xpm"}));
    EXPECT_EQ(centre(load(kName, 256, {data.path()})), QColor(Qt::green));
    // 32 is 8 away from 24 and 48 is 24 away, so red wins.
    EXPECT_EQ(centre(load(kName, 24, {data.path()})), QColor(Qt::red));
    // A name that ends where a sized file's size begins finds nothing of it.
    EXPECT_TRUE(platform::x11::ThemeIcon::sizedPixmaps(kName + "_48", pixmaps).isEmpty());
}
