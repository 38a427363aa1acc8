/*
 * Turns raw pixmap bytes into a QImage and cuts a picture out by a one-bit mask. Both entry points
 * have fits() check the layout against the byte count before reading a pixel, and both find lines
 * with stride() and values with pixel(). That check has to come first, because these helpers do no
 * bounds checks of their own.
 */
#include "platform/x11/PixmapImage.h"

#include <bit>

namespace platform::x11::PixmapImage {

namespace {

// Icons larger than this are taken for garbage rather than allocated.
constexpr int kLargestSide = 1024;

qsizetype stride(const Layout& l)
{
    const qsizetype bits = qsizetype(l.width) * l.bitsPerPixel;
    // Rounds a line up to the pad, then to bytes: 33 one-bit pixels with a pad of 32 take 64 bits,
    // so 8 bytes.
    return (bits + l.scanlinePad - 1) / l.scanlinePad * l.scanlinePad / 8;
}

bool fits(const Layout& l, const QByteArray& bits)
{
    const bool wholeBytes = l.bitsPerPixel == 1 || l.bitsPerPixel % 8 == 0;
    // Rejecting a pad of zero here also keeps stride() below from dividing by it.
    if (l.width <= 0 || l.height <= 0 || l.width > kLargestSide || l.height > kLargestSide || !wholeBytes
        || l.bitsPerPixel > 32 || l.bitsPerPixel < l.depth || l.scanlinePad <= 0 || l.scanlinePad % 8 != 0)
        return false;
    return bits.size() >= stride(l) * l.height;
}

uint32_t pixel(const Layout& l, const uint8_t* line, int x)
{
    if (l.bitsPerPixel == 1) {
        const uint8_t byte = line[x / 8];
        // Pixel 0 is bit 7 of its byte when the most significant bit comes first, otherwise bit 0.
        const int bit = l.mostSignificantBitFirst ? 7 - x % 8 : x % 8;
        return (byte >> bit) & 1u;
    }
    const int bytes = l.bitsPerPixel / 8;
    const uint8_t* at = line + qsizetype(x) * bytes;
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        // The value is built from its highest byte down: bytes 0x11 0x22 give 0x1122 with the most
        // significant byte first, else 0x2211.
        const int index = l.mostSignificantByteFirst ? i : bytes - 1 - i;
        value = value << 8 | at[index];
    }
    return value;
}

// The channel under `mask`, scaled to eight bits.
int channel(uint32_t value, uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t top = mask >> shift;
    // With mask 0xf800 the top value is 31, so 31 becomes 255 and 16 becomes 16 * 255 / 31 = 131.
    return int(((value & mask) >> shift) * 255u / top);
}

} // namespace

QImage decode(const Layout& l, const QByteArray& bits)
{
    if (!fits(l, bits))
        return {};
    const bool bitmap = l.depth == 1;
    // A deeper pixmap without all three masks has no known colours, so no picture is made.
    if (!bitmap && (l.redMask == 0 || l.greenMask == 0 || l.blueMask == 0))
        return {};
    QImage image(l.width, l.height, QImage::Format_ARGB32);
    const auto* data = reinterpret_cast<const uint8_t*>(bits.constData());
    for (int y = 0; y < l.height; ++y) {
        const uint8_t* line = data + stride(l) * y;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < l.width; ++x) {
            const uint32_t value = pixel(l, line, x);
            out[x] = bitmap ? (value ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                            : qRgb(channel(value, l.redMask), channel(value, l.greenMask), channel(value, l.blueMask));
        }
    }
    return image;
}

QImage masked(const QImage& image, const Layout& maskLayout, const QByteArray& maskBits)
{
    // A mask that doesn't match costs only the transparency: the picture comes back unchanged.
    if (maskLayout.depth != 1 || maskLayout.width != image.width() || maskLayout.height != image.height()
        || !fits(maskLayout, maskBits))
        return image;
    // The result needs an alpha channel, and converting leaves the caller's image untouched.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    const auto* data = reinterpret_cast<const uint8_t*>(maskBits.constData());
    for (int y = 0; y < result.height(); ++y) {
        const uint8_t* line = data + stride(maskLayout) * y;
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            if (!pixel(maskLayout, line, x))
                out[x] = qRgba(0, 0, 0, 0);
        }
    }
    return result;
}

} // namespace platform::x11::PixmapImage
