/*
 * Picks one image out of a window icon property holding several and copies it into a QImage. A
 * first walk records only where each well-formed image starts and its size, so pixels are copied
 * just once, for the image chosen.
 */
#include "platform/x11/IconImage.h"

namespace platform::x11::IconImage {

namespace {
// Larger icons than this are taken for garbage rather than allocated.
constexpr uint32_t kLargestSide = 1024;

struct Entry {
    qsizetype offset;
    int width;
    int height;
};

QList<Entry> entries(const QList<uint32_t>& property)
{
    QList<Entry> found;
    qsizetype at = 0;
    while (property.size() - at >= 2) {
        const uint32_t width = property[at];
        const uint32_t height = property[at + 1];
        // The next image is found only through this one's size, so a bad header ends the walk;
        // images found before it are kept.
        if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide)
            break;
        const qsizetype pixels = qsizetype(width) * qsizetype(height);
        if (property.size() - at - 2 < pixels)
            break;
        found.append({at + 2, int(width), int(height)});
        at += 2 + pixels;
    }
    return found;
}
} // namespace

QImage closest(const QList<uint32_t>& property, int side)
{
    const QList<Entry> all = entries(property);
    if (all.isEmpty())
        return {};
    const Entry* best = nullptr;
    for (const Entry& e : all) {
        // With side 32 and widths 16, 64, 48, the choice moves from 16 to 64, then to 48, the
        // narrowest that still suffices. Equal widths keep the earlier image.
        if (!best)
            best = &e;
        else if (e.width >= side && (best->width < side || e.width < best->width))
            best = &e;
        else if (best->width < side && e.width > best->width)
            best = &e;
    }
    QImage image(best->width, best->height, QImage::Format_ARGB32);
    for (int y = 0; y < best->height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < best->width; ++x)
            line[x] = property[best->offset + qsizetype(y) * best->width + x];
    }
    return image;
}

} // namespace platform::x11::IconImage
