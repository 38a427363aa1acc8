#pragma once

#include <QImage>
#include <QSize>

namespace platform {

// Images scaled down once to the pixel size they are drawn at, and kept: smooth
// scaling of a large icon on every pass would cost far more than the pass itself.
namespace ScaledImages {

constexpr int capacity = 512;

QImage scaled(const QImage& image, const QSize& pixels);

} // namespace ScaledImages

} // namespace platform
