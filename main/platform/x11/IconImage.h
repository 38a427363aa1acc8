#pragma once

#include <QImage>
#include <QList>

#include <cstdint>

namespace platform::x11 {

// _NET_WM_ICON holds one or more images, each as width, height and width × height
// ARGB pixels. The property comes from another client, so every length is checked.
namespace IconImage {

// The smallest image at least `side` pixels wide, else the largest; null when the
// property holds no well-formed image.
QImage closest(const QList<uint32_t>& property, int side);

} // namespace IconImage

} // namespace platform::x11
