#include "browserdata/BrowserInfoProvider.h"

#include "browserdata/BrowserDataAccess.h"
#include "browserdata/BrowserDatabase.h"

#include <QBuffer>
#include <QImageReader>
#include <QUrl>

namespace {

const QString faviconsName = QStringLiteral("Favicons");
const QString webSchemePrefix = QStringLiteral("http");

// The widest bitmap of the page's icon.
const QString exactPageSQL =
    QStringLiteral("SELECT b.image_data FROM icon_mapping m JOIN favicon_bitmaps b ON b.icon_id = m.icon_id\n"
                   "WHERE m.page_url = ?1 AND length(b.image_data) > 0 ORDER BY b.width DESC LIMIT 1");
// Of the bitmaps of any page between ?1 and ?2 (one origin), the newest, then the widest.
const QString sameOriginSQL =
    QStringLiteral("SELECT b.image_data FROM icon_mapping m JOIN favicon_bitmaps b ON b.icon_id = m.icon_id\n"
                   "WHERE m.page_url >= ?1 AND m.page_url < ?2 AND length(b.image_data) > 0\n"
                   "ORDER BY b.last_updated DESC, b.width DESC LIMIT 1");

// The image types that icons come in: PNG, JPEG, GIF, ICO and WebP.
const QList<QByteArray> iconFormats{"png", "jpeg", "jpg", "gif", "ico", "webp"};

// "scheme://host[:port]/": every address of the origin begins with it.
QString origin(const QUrl& url)
{
    QString text = url.scheme() + QStringLiteral("://") + url.host();
    if (url.port() != -1)
        text += QLatin1Char(':') + QString::number(url.port());
    return text + QLatin1Char('/');
}

} // namespace

std::optional<QImage> BrowserInfoProvider::lookup(const QString& address, const QString& folder,
                                                  const std::optional<QString>& profile,
                                                  const std::optional<QStringList>& profiles)
{
    const QUrl url(address);
    if (!url.isValid() || !url.scheme().startsWith(webSchemePrefix) || url.host().isEmpty())
        return std::nullopt;
    const QString pageKey = address.left(address.indexOf(QLatin1Char('#')));
    const QStringList folders = profile ? QStringList{*profile} : profiles ? *profiles : BrowserInfoProvider::profiles(folder);
    const QString start = origin(url);
    // "0" follows "/", so every address of the origin sorts before this bound.
    const QString bound = start.chopped(1) + QLatin1Char('0');
    const auto report = [folder](std::error_code error) { BrowserDataAccess::shared().noteReadError(folder, error); };
    for (const QString& profileFolder : folders) {
        const QString path = profileFolder + QLatin1Char('/') + faviconsName;
        std::optional<QByteArray> bytes = BrowserDatabase::readBlob(path, exactPageSQL, {pageKey}, report);
        if (!bytes)
            bytes = BrowserDatabase::readBlob(path, sameOriginSQL, {start, bound}, report);
        if (!bytes)
            continue;
        if (std::optional<QImage> image = faviconImage(*bytes))
            return image;
    }
    return std::nullopt;
}

std::optional<QImage> BrowserInfoProvider::faviconImage(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > faviconByteLimit)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!iconFormats.contains(reader.format().toLower()))
        return std::nullopt;
    // A picture's header can claim any size: look at the claim before decoding a pixel.
    const QSize declared = reader.size();
    if (!declared.isValid() || qint64(declared.width()) * declared.height() > faviconDecodePixelLimit)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.width() > faviconPixelSize || image.height() > faviconPixelSize)
        image = image.scaled(faviconPixelSize, faviconPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}
