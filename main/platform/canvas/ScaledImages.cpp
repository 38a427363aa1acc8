#include "platform/canvas/ScaledImages.h"

#include <QHash>
#include <QMutex>

namespace platform {

namespace {

struct Key {
    qint64 image;
    QSize pixels;
    friend bool operator==(const Key&, const Key&) = default;
};

size_t qHash(const Key& key, size_t seed)
{
    return qHashMulti(seed, key.image, key.pixels.width(), key.pixels.height());
}

} // namespace

QImage ScaledImages::scaled(const QImage& image, const QSize& pixels)
{
    static QMutex mutex;
    static QHash<Key, QImage> cache;
    const Key key{image.cacheKey(), pixels};
    {
        const QMutexLocker lock(&mutex);
        if (const auto found = cache.constFind(key); found != cache.constEnd())
            return *found;
    }
    const QImage result = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QMutexLocker lock(&mutex);
    // Bounded by starting over rather than by tracking use.
    if (cache.size() >= capacity)
        cache.clear();
    cache.insert(key, result);
    return result;
}

} // namespace platform
