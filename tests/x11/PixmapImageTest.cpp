/*
 * Tests turning raw pixmap bytes into a QImage and cutting it out with a bitmap mask. A Layout
 * describes how the bytes are to be read, and the helpers build a matching pair of Layout and
 * bytes for either bit or byte order. The same picture must come out of both orders, and a Layout
 * that does not fit its bytes must give a null image.
 */
#include "platform/x11/PixmapImage.h"

#include <gtest/gtest.h>

using platform::x11::PixmapImage::Layout;
using platform::x11::PixmapImage::decode;
using platform::x11::PixmapImage::masked;

namespace {

// A bitmap of 3 × 2 pixels in lines padded to 32 bits: set are (0, 0), (2, 0) and (1, 1).
Layout bitmap(bool mostSignificantBitFirst)
{
    return {.width = 3, .height = 2, .depth = 1, .bitsPerPixel = 1, .scanlinePad = 32,
            .mostSignificantBitFirst = mostSignificantBitFirst};
}
QByteArray bitmapBits(bool mostSignificantBitFirst)
{
    const char first = mostSignificantBitFirst ? char(0xa0) : char(0x05);
    const char second = mostSignificantBitFirst ? char(0x40) : char(0x02);
    return QByteArray(1, first) + QByteArray(3, 0) + QByteArray(1, second) + QByteArray(3, 0);
}

// Two pixels of 24 bits held in 32, red then blue.
Layout trueColour(bool mostSignificantByteFirst)
{
    return {.width = 2, .height = 1, .depth = 24, .bitsPerPixel = 32, .scanlinePad = 32,
            .mostSignificantByteFirst = mostSignificantByteFirst,
            .redMask = 0xff0000, .greenMask = 0x00ff00, .blueMask = 0x0000ff};
}
QByteArray trueColourBits(bool mostSignificantByteFirst)
{
    // The hex is written with the most significant byte first; for the other order red becomes 00
    // 00 ff 00 and blue ff 00 00 00.
    const QByteArray red = QByteArray::fromHex("00ff0000"), blue = QByteArray::fromHex("000000ff");
    auto ordered = [&](QByteArray pixel) {
        if (!mostSignificantByteFirst)
            std::reverse(pixel.begin(), pixel.end());
        return pixel;
    };
    return ordered(red) + ordered(blue);
}

} // namespace

TEST(PixmapImageTest, BitmapsAndTrueColourPixelsReadInEitherOrder)
{
    for (bool msb : {false, true}) {
        const QImage drawn = decode(bitmap(msb), bitmapBits(msb));
        ASSERT_EQ(drawn.size(), QSize(3, 2)) << msb;
        // Set bits are drawn black and clear ones white.
        EXPECT_EQ(drawn.pixel(0, 0), qRgb(0, 0, 0)) << msb;
        EXPECT_EQ(drawn.pixel(1, 0), qRgb(255, 255, 255)) << msb;
        EXPECT_EQ(drawn.pixel(2, 0), qRgb(0, 0, 0)) << msb;
        EXPECT_EQ(drawn.pixel(1, 1), qRgb(0, 0, 0)) << msb;
        EXPECT_EQ(drawn.pixel(0, 1), qRgb(255, 255, 255)) << msb;

        const QImage colour = decode(trueColour(msb), trueColourBits(msb));
        ASSERT_EQ(colour.size(), QSize(2, 1)) << msb;
        EXPECT_EQ(colour.pixel(0, 0), qRgb(255, 0, 0)) << msb;
        EXPECT_EQ(colour.pixel(1, 0), qRgb(0, 0, 255)) << msb;
    }
}

TEST(PixmapImageTest, SizesThatDoNotAddUpGiveNoPicture)
{
    Layout huge = bitmap(false);
    // At 40000 pixels a line takes 5000 bytes, so the picture would need 200 million bytes where
    // 16 are given.
    huge.width = huge.height = 40000;
    Layout odd = trueColour(false);
    odd.bitsPerPixel = 12;
    Layout shallow = trueColour(false);
    shallow.bitsPerPixel = 16;
    Layout maskless = trueColour(false);
    maskless.redMask = 0;
    const struct {
        Layout layout;
        QByteArray bits;
    } cases[] = {
        {bitmap(false), bitmapBits(false).left(7)}, // the last line cut short
        {huge, QByteArray(16, 0)},
        {odd, trueColourBits(false)},
        {shallow, trueColourBits(false)},           // 24 bits of colour cannot lie in 16
        {maskless, trueColourBits(false)},
        {Layout{}, QByteArray()},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(decode(c.layout, c.bits).isNull()) << c.layout.width << " " << c.layout.bitsPerPixel;
}

TEST(PixmapImageTest, TheMaskClearsWhatItLeavesOutAndOneOfAnotherSizeIsIgnored)
{
    const QImage colour = decode(trueColour(false), trueColourBits(false));
    Layout mask{.width = 2, .height = 1, .depth = 1, .bitsPerPixel = 1, .scanlinePad = 8};
    // Counted from the lowest bit, 0x02 sets only pixel 1, so red becomes transparent and blue
    // stays opaque.
    const QImage cut = masked(colour, mask, QByteArray(1, char(0x02)));
    EXPECT_EQ(qAlpha(cut.pixel(0, 0)), 0);
    EXPECT_EQ(cut.pixel(1, 0), qRgb(0, 0, 255));

    Layout wider = mask;
    wider.width = 3;
    // Three bits still fit the one byte of a line padded to 8, so only the differing width can
    // cause the mask to be ignored.
    EXPECT_EQ(masked(colour, wider, QByteArray(1, 0)), colour);
    EXPECT_EQ(masked(colour, mask, QByteArray()), colour);
}
