/*
 * Tests choosing one icon from a flat list of 32-bit values, where images follow one another as
 * width, height and then the pixels row by row.
 */
#include "platform/x11/IconImage.h"

#include <gtest/gtest.h>

using namespace platform::x11;

namespace {
QList<uint32_t> square(uint32_t side, uint32_t pixel)
{
    QList<uint32_t> data{side, side};
    for (uint32_t i = 0; i < side * side; ++i)
        data.append(pixel);
    return data;
}
} // namespace

TEST(IconImageTest, PicksTheSmallestAtLeastTheWantedSizeElseTheLargest)
{
    // The sizes are out of order, so neither the first nor the last image can win by position, and
    // each has its own pixel value to tell it by.
    const QList<uint32_t> property = square(16, 0xff000001) + square(64, 0xff000002) + square(32, 0xff000003);
    EXPECT_EQ(IconImage::closest(property, 20).width(), 32);
    EXPECT_EQ(IconImage::closest(property, 32).width(), 32);
    EXPECT_EQ(IconImage::closest(property, 8).width(), 16);
    EXPECT_EQ(IconImage::closest(property, 128).width(), 64);
    EXPECT_EQ(IconImage::closest(property, 20).pixel(0, 0), 0xff000003u);
}

TEST(IconImageTest, MalformedPropertiesGiveNoImageOrOnlyTheWholeOnes)
{
    const QList<uint32_t> truncated = QList<uint32_t>{4, 4, 1, 2, 3};
    // 0x10000 × 0x10000 is 2^32, which wraps to 0 in 32 bits, so a length check made in that width
    // would let this through.
    const QList<uint32_t> huge = QList<uint32_t>{0x10000, 0x10000, 1, 2};
    const QList<uint32_t> zero = QList<uint32_t>{0, 5};
    EXPECT_TRUE(IconImage::closest({}, 16).isNull());
    EXPECT_TRUE(IconImage::closest({7}, 16).isNull());
    EXPECT_TRUE(IconImage::closest(truncated, 16).isNull());
    EXPECT_TRUE(IconImage::closest(huge, 16).isNull());
    EXPECT_TRUE(IconImage::closest(zero, 16).isNull());
    // a whole image followed by a cut-off one keeps the whole one
    EXPECT_EQ(IconImage::closest(square(2, 0xffffffff) + truncated, 16).width(), 2);
}
