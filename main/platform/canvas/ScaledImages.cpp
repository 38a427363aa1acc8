/*
 * Keeps finished images in one process-wide cache, keyed by a source string and a pixel size.
 * scaled and glyph each supply a key and a function that makes the image, which cached runs only
 * on a miss.
 */
#include "platform/canvas/ScaledImages.h"

#include "platform/canvas/SymbolGlyphs.h"

#include <QHash>
#include <QPainter>
#include <QMutex>

#include <functional>

namespace platform {

namespace {

struct Key {
    QString source; // an image's cache key, or a glyph's name and colour
    QSize pixels;
    friend bool operator==(const Key&, const Key&) = default;
};

size_t qHash(const Key& key, size_t seed)
{
    return qHashMulti(seed, key.source, key.pixels.width(), key.pixels.height());
}

QImage cached(const Key& key, const std::function<QImage()>& make)
{
    static QMutex mutex;
    static QHash<Key, QImage> cache;
    {
        const QMutexLocker lock(&mutex);
        if (const auto found = cache.constFind(key); found != cache.constEnd())
            return *found;
    }
    // Made without holding the lock, so a slow rendering does not block other threads. Two threads
    // may both make the same image; the later insert then replaces the earlier one.
    const QImage result = make();
    const QMutexLocker lock(&mutex);
    // Bounded by starting over rather than by tracking use.
    if (cache.size() >= ScaledImages::capacity)
        cache.clear();
    cache.insert(key, result);
    return result;
}

} // namespace

QImage ScaledImages::scaled(const QImage& image, const QSize& pixels)
{
    // The cache key changes when the image's pixels do, so a modified image is not served its old
    // copy.
    return cached({QString::number(image.cacheKey()), pixels},
                  [&] { return image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); });
}

QImage ScaledImages::glyph(const QString& name, const QSize& pixels, const QColor& color)
{
    if (!SymbolGlyphs::exists(name))
        return QImage();
    // The colour includes its alpha, so opaque red ends in #ffff0000 and a translucent red gets
    // its own entry.
    return cached({name + QLatin1Char('#') + QString::number(color.rgba(), 16), pixels}, [&] {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(*SymbolGlyphs::path(name, QRectF(QPointF(0, 0), QSizeF(pixels))), color);
        return image;
    });
}

} // namespace platform
