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
    QDir().mkpath(QFileInfo(path).path());
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path));
}

QColor centre(const std::optional<QImage>& image)
{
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
    EXPECT_EQ(centre(large), QColor(Qt::blue));
    EXPECT_EQ(centre(load(kName, 32, folders)), QColor(Qt::red));
    EXPECT_EQ(centre(load(kName + "-pixmap", 256, folders)), QColor(Qt::green));
}

TEST(ThemeIconTest, APathIsReadAsItIsAndNothingElseLeavesTheFolders)
{
    QTemporaryDir data;
    const QString file = data.path() + "/own.png";
    writeSquare(file, 64, Qt::green);
    writeSquare(data.path() + "/icons/hicolor/64x64/apps/elsewhere/" + kName + ".png", 64, Qt::red);

    EXPECT_EQ(centre(load(file, 256, {})), QColor(Qt::green));
    EXPECT_FALSE(load(data.path() + "/missing.png", 256, {}));
    EXPECT_FALSE(load("elsewhere/" + kName, 256, {data.path()}));
    EXPECT_FALSE(load(kName + "-absent", 256, {data.path()}));
    EXPECT_FALSE(load(QString(), 256, {data.path()}));
}
