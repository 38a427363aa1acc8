#include "platform/x11/ScreenCoordinates.h"

#include <gtest/gtest.h>

using namespace platform::x11;

TEST(ScreenCoordinatesTest, YCountsUpFromTheBottomOfTheMainScreen)
{
    EXPECT_EQ(ScreenCoordinates::fromX(QRect(100, 120, 300, 200), 800), QRectF(100, 480, 300, 200));
    EXPECT_EQ(ScreenCoordinates::fromX(QRect(0, 0, 1280, 800), 800), QRectF(0, 0, 1280, 800));
    EXPECT_EQ(ScreenCoordinates::fromX(QPointF(10, 0), 800), QPointF(10, 800));
    // a second screen above the main one has negative X coordinates
    EXPECT_EQ(ScreenCoordinates::fromX(QRect(0, -600, 800, 600), 800), QRectF(0, 800, 800, 600));
}
