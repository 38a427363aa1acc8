/*
 * Checks the Qt-backed screens and display settings against the running QGuiApplication. One test
 * compares coordinates that count up from the bottom of the main screen with Qt's, which count
 * down from the top. The other swaps the application palette, which the whole process shares, and
 * puts the original back before it ends.
 */
#include "platform/screens/QtDisplaySettings.h"
#include "platform/screens/QtScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <gtest/gtest.h>

TEST(QtPlatformTest, ScreensAreMeasuredFromTheBottomLeftOfTheMainScreen)
{
    platform::QtScreens screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_TRUE(primary);
    const std::optional<platform::Screen> main = screens.mainScreen();
    ASSERT_TRUE(main);
    const QRect geometry = primary->geometry();
    EXPECT_EQ(main->frame, QRectF(geometry.x(), 0, geometry.width(), geometry.height()));
    EXPECT_EQ(screens.screens().size(), QGuiApplication::screens().size());
    // A rectangle 10 points above the bottom edge lies 10 points above the bottom in Qt's terms too.
    const QRectF placed(100, 10, 50, 20);
    // The upper edge of the rectangle is 10 + 20 = 30 above the bottom, so on a screen 1080 high
    // its y in Qt's terms is 1050.
    EXPECT_EQ(screens.toWindowSystem(placed), QRectF(100, geometry.height() - 30, 50, 20));
    EXPECT_EQ(screens.fromWindowSystem(screens.toWindowSystem(placed)), placed);
    QCursor::setPos(40, 30);
    const QPointF mouse = screens.mouseLocation();
    // Compared with the position Qt reports rather than with 30, so the check holds even where
    // setPos has no effect.
    EXPECT_EQ(mouse.y(), geometry.height() - QCursor::pos().y());
}

TEST(QtPlatformTest, APaletteChangeTellsTheObserversAndTurnsDark)
{
    platform::QtDisplaySettings settings;
    int changes = 0;
    const int token = settings.addObserver([&] { ++changes; });
    const QPalette original = QGuiApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QGuiApplication::setPalette(dark);
    EXPECT_TRUE(settings.options().dark);
    EXPECT_GE(changes, 1);
    QGuiApplication::setPalette(original);
    EXPECT_FALSE(settings.options().dark);
    settings.removeObserver(token);
    EXPECT_FALSE(settings.hasNativeGlass());
}
