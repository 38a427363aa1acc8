#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <optional>

namespace platform::x11 {

// A pixmap's contents as GetImage hands them over in Z format, with what the server's
// setup says about their layout. The bits come from another client's pixmap, so every
// size is checked before a pixel is read.
namespace PixmapImage {

struct Layout {
    int width = 0;
    int height = 0;
    int depth = 0;
    int bitsPerPixel = 0;
    int scanlinePad = 0;     // bits
    bool mostSignificantByteFirst = false;
    bool mostSignificantBitFirst = false; // within a byte, for one bit per pixel
    // For pixels deeper than one bit: where the colours lie (a true-colour visual).
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
};

// The picture: a bitmap (depth 1) is drawn black on white, deeper pixels through the masks.
// Null when the layout or the length of the bits does not add up.
QImage decode(const Layout& layout, const QByteArray& bits);
// `image` with every pixel that `mask` (a bitmap of the same size) leaves out made transparent.
QImage masked(const QImage& image, const Layout& maskLayout, const QByteArray& maskBits);

} // namespace PixmapImage

} // namespace platform::x11
