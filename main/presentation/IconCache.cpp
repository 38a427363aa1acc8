/*
 * Draws square tiles for applications, browser windows, tab groups and history, and keeps them so
 * that each is composed once and then handed out again. Application images are filled in by icon
 * and prefetch, both through renderApplicationIcon, which first looks for an entry made from the
 * same source pixels. A window tile contains its application's icon, so setFavicon may fill the
 * application cache as a side effect, and dropping a process must drop its window tiles too. The
 * drawing itself goes through render, which gives every tile the same bitmap size and coordinate
 * system.
 */
#include "presentation/IconCache.h"

#include "platform/canvas/QPainterCanvas.h"
#include "platform/canvas/SymbolGlyphs.h"
#include "platform/canvas/TextSystem.h"
#include "platform/workspace/Workspace.h"

#include <QPainter>

#include <cmath>

using platform::Color;
using platform::Font;
using platform::FontWeight;

namespace {

constexpr double pixelRatio = IconCache::pixels / IconCache::points;
constexpr double symbolPointSize = 52;
constexpr double initialFontSize = 54;
constexpr double markGray = 0.16;

// Rectangles below are given with the origin at the bottom-left, y up; the
// canvas grows downwards.
QRectF fromBottomLeft(double x, double y, double w, double h)
{
    // The top edge is the height left above the rectangle: y 86 with h 32 gives 128 − 86 − 32 =
    // 10, close to the upper edge.
    return {x, IconCache::points - y - h, w, h};
}

// Renders on a fresh 256 × 256 bitmap shown at 128 × 128 points.
QImage render(const std::function<void(platform::Canvas&)>& paint)
{
    QImage image(IconCache::pixels, IconCache::pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    // A new QImage holds uninitialised memory, so it has to be cleared before anything translucent
    // is drawn on it.
    image.fill(Qt::transparent);
    // Must precede the painter: with a ratio of 2, the paint callbacks can work in 128-point
    // coordinates on 256 pixels.
    image.setDevicePixelRatio(pixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    platform::QPainterCanvas canvas(painter, {});
    paint(canvas);
    return image;
}

void whiteCard(platform::Canvas& canvas)
{
    const QRectF card = fromBottomLeft(13, 13, 102, 102);
    canvas.fillRoundedRect(card, 23, Color::gray(0.97, 1));
    canvas.strokeRoundedRect(card, 23, Color::black(0.09), 1);
}

// The stand-in for an application without an icon of its own: a window on a tile.
void genericApplication(platform::Canvas& canvas)
{
    const QRectF tile = fromBottomLeft(14, 14, 100, 100);
    canvas.fillRoundedRect(tile, 22, Color::gray(0.78, 1));
    // Leaves a window 56 points wide and 46 high, from (36, 42) to (92, 88), on the 100-point
    // tile.
    const QRectF window = tile.adjusted(22, 28, -22, -26);
    canvas.fillRoundedRect(window, 6, Color::gray(0.97, 1));
    canvas.fillRoundedRect(QRectF(window.left(), window.top(), window.width(), 10), 5, Color::gray(0.55, 1));
}

} // namespace

IconCache::ApplicationIcons IconCache::workspaceIcons()
{
    // The workspace is looked up on each call, so this function can be created before a workspace
    // is installed.
    return [](pid_t pid) -> std::optional<QImage> {
        if (!platform::Workspace::isInstalled())
            return std::nullopt;
        return platform::Workspace::shared().icon(pid);
    };
}

IconCache::IconCache(ApplicationIcons applicationIcons) : applicationIcons_(std::move(applicationIcons)) {}

// Builds an entry but does not store it; the callers insert it under the pid.
IconCache::ApplicationEntry IconCache::renderApplicationIcon(pid_t pid, const std::optional<QString>& bundleID) const
{
    std::optional<QImage> source = applicationIcons_ ? applicationIcons_(pid) : std::nullopt;
    // A null image counts as no icon, so both cases lead to the generic tile and an empty key.
    if (source && source->isNull())
        source.reset();
    SourceKey key;
    if (source) {
        // Converting to one format first makes equal pictures hash alike whatever format they
        // arrived in. The global seed stays the same for all these hashes, which keeps stored keys
        // comparable.
        const QImage pixels = source->convertToFormat(QImage::Format_ARGB32_Premultiplied);
        key = std::pair(pixels.size(), qHashBits(pixels.constBits(), size_t(pixels.sizeInBytes()), QHashSeed::globalSeed()));
    }
    // Two empty keys compare equal as well, so processes without an icon share one generic tile.
    // Only size and hash are compared, not the pixels.
    for (const ApplicationEntry& entry : cache_) {
        if (entry.source == key)
            return {bundleID, entry.image, key};
    }
    const QImage image = render([&](platform::Canvas& canvas) {
        if (source)
            canvas.drawImage(*source, QRectF(0, 0, points, points), 1);
        else
            genericApplication(canvas);
    });
    return {bundleID, image, key};
}

QImage IconCache::icon(pid_t pid)
{
    if (const auto found = cache_.constFind(pid); found != cache_.constEnd())
        return found->image;
    // Stored without a bundle identifier, which prefetch fills in later. A generic tile is kept as
    // well, until the entry is removed.
    return cache_.insert(pid, renderApplicationIcon(pid, std::nullopt))->image;
}

void IconCache::prefetch(const QList<WindowItem>& items)
{
    for (const WindowItem& item : items) {
        const auto found = cache_.find(item.pid);
        if (found != cache_.end()) {
            // Reuse is assumed only when both identifiers are known and differ; a missing one on
            // either side keeps the cached image.
            const bool reused = found->bundleID && item.bundleID && *found->bundleID != *item.bundleID;
            if (!reused) {
                if (!found->bundleID)
                    found->bundleID = item.bundleID;
                continue;
            }
            // Also discards the window tiles of the former process, which carry its badge. The
            // iterator found is invalid from here on.
            remove(item.pid);
        }
        cache_.insert(item.pid, renderApplicationIcon(item.pid, item.bundleID));
    }
}

void IconCache::remove(pid_t pid)
{
    cache_.remove(pid);
    windowIcons_.removeIf([pid](const auto& entry) { return entry.value().pid == pid; });
}

std::optional<QImage> IconCache::windowIcon(uint32_t window) const
{
    const auto found = windowIcons_.constFind(window);
    return found == windowIcons_.constEnd() ? std::nullopt : std::optional<QImage>(found->image);
}

std::optional<QImage> IconCache::windowFavicon(uint32_t window) const
{
    const auto found = windowIcons_.constFind(window);
    return found == windowIcons_.constEnd() ? std::nullopt : std::optional<QImage>(found->favicon);
}

bool IconCache::setFavicon(const std::optional<QImage>& favicon, uint32_t window, pid_t pid)
{
    if (!favicon)
        return windowIcons_.remove(window) > 0;
    // Replaces an existing tile of the window. The plain favicon is kept beside the composed one
    // for windowFavicon.
    windowIcons_.insert(window, {pid, faviconIcon(*favicon, pid), *favicon});
    return true;
}

QImage IconCache::faviconIcon(const QImage& favicon, pid_t pid)
{
    const QImage application = icon(pid);
    return render([&](platform::Canvas& canvas) {
        const QRectF card = fromBottomLeft(12, 18, 98, 98);
        canvas.setShadow({Color::black(0.28), 4, QPointF(0, 1.5)});
        canvas.fillRoundedRect(card, 22, Color::gray(0.985, 1));
        // The shadow belongs to the card alone; left on, it would also fall from the outline and
        // both images.
        canvas.clearShadow();
        canvas.strokeRoundedRect(card, 22, Color::black(0.08), 1);
        // Both card and favicon are centred on (61, 61) in canvas coordinates; the badge drawn
        // next overlaps the card's upper left corner.
        canvas.drawImage(favicon, fromBottomLeft(34, 40, 54, 54), 1);
        canvas.drawImage(application, fromBottomLeft(6, 86, 32, 32), 1);
    });
}

QImage IconCache::historyIcon()
{
    if (history_)
        return *history_;
    history_ = render([](platform::Canvas& canvas) {
        whiteCard(canvas);
        const QString name = QStringLiteral("clock.arrow.circlepath");
        // Without a size for the symbol the card stays blank, and that blank card is what gets
        // cached.
        if (const std::optional<QSizeF> size = platform::SymbolGlyphs::naturalSize(name, symbolPointSize)) {
            const QRectF rect(points / 2 - size->width() / 2, points / 2 - size->height() / 2, size->width(), size->height());
            canvas.drawSymbol(name, rect, Color::gray(markGray, 1), 1);
        }
    });
    return *history_;
}

QImage IconCache::groupInitial(const QString& character)
{
    if (const auto found = groupInitials_.constFind(character); found != groupInitials_.constEnd())
        return *found;
    const QImage image = render([&](platform::Canvas& canvas) {
        whiteCard(canvas);
        const Font font = Font::system(initialFontSize, FontWeight::semibold);
        const platform::TextSystem& text = platform::TextSystem::shared();
        const double w = text.width(character, font);
        const double h = text.lineHeight(font, false);
        canvas.drawTextAt(character, QPointF(points / 2 - w / 2, points / 2 - h / 2), font, Color::gray(markGray, 1));
    });
    // The whole cache is emptied when full: with 128 characters held, a new one clears them and
    // leaves a count of 1. Images already handed out stay valid, as QImage shares its data by
    // reference count.
    if (groupInitials_.size() >= groupInitialLimit)
        groupInitials_.clear();
    groupInitials_.insert(character, image);
    return image;
}
