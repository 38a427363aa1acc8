/*
 * Maps a page address to its site's icon endpoint and keeps icons under that endpoint, in memory
 * and on disk. fetched looks in memory, then among the sites known to have no usable file, then on
 * disk. Around a download, beginFetch and endFetch claim and release a place, and noteFetched or
 * noteFailed records the outcome for later lookups.
 */
#include "browserdata/SiteIconCache.h"

#include "browserdata/BrowserInfoProvider.h"
#include "browserdata/PrivateFiles.h"
#include "platform/folders/Folders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString secureScheme = QStringLiteral("https");
const QString endpointPath = QStringLiteral("/favicon.ico");
constexpr int securePort = 443;
constexpr qsizetype lastLabelMinimum = 2;
constexpr qsizetype lastLabelMaximum = 63;
// Names that never reach a public site.
const QStringList reservedLabels{"local", "localhost", "internal", "lan",  "test",
                                 "invalid", "example", "onion", "arpa"};

// Upper case does not pass, so endpoint lowers the host before the check.
bool isLetterOrDigit(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// Letters, digits and inner hyphens.
bool isInnerLabel(QStringView label)
{
    if (label.isEmpty() || !isLetterOrDigit(label.front()) || !isLetterOrDigit(label.back()))
        return false;
    return std::all_of(label.begin(), label.end(), [](QChar c) { return isLetterOrDigit(c) || c == u'-'; });
}

bool isTopLabel(QStringView label)
{
    return label.size() >= lastLabelMinimum && label.size() <= lastLabelMaximum
        && std::all_of(label.begin(), label.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
}

// A public host name: two labels or more, the last of letters only; one pass over the text.
bool isPublicHostName(const QString& host)
{
    // Empty labels are kept by the split and then refused, as in "a..com" or a name ending in a
    // dot.
    const QList<QStringView> labels = QStringView(host).split(u'.');
    if (labels.size() < 2 || !isTopLabel(labels.back()))
        return false;
    if (!std::all_of(labels.begin(), labels.end() - 1, &isInnerLabel))
        return false;
    return !reservedLabels.contains(labels.back());
}

// Call it before an insertion: with 500 entries held, the container is emptied and the new entry
// becomes its only one.
template <typename Container>
void makeRoom(Container& container)
{
    if (container.size() >= SiteIconCache::memoryLimit)
        container.clear();
}

} // namespace

std::optional<QUrl> SiteIconCache::endpoint(const QString& address)
{
    const QUrl url(address);
    if (!url.isValid() || url.scheme().toLower() != secureScheme)
        return std::nullopt;
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        return std::nullopt;
    // QUrl gives -1 when the address names no port.
    if (url.port() != -1 && url.port() != securePort)
        return std::nullopt;
    const QString host = url.host().toLower();
    if (!isPublicHostName(host))
        return std::nullopt;
    // Built anew from the host alone, so all accepted pages of a host share one key and nothing of
    // a page's path or query is kept.
    QUrl site;
    site.setScheme(secureScheme);
    site.setHost(host);
    site.setPath(endpointPath);
    return site;
}

QString SiteIconCache::folder()
{
    return platform::Folders::shared().caches + QLatin1Char('/') + folderName;
}

QString SiteIconCache::file(const QUrl& endpoint)
{
    // The digest gives a name of fixed length, 64 characters, with no character of the address in
    // it.
    const QByteArray digest =
        QCryptographicHash::hash(endpoint.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256);
    return folder() + QLatin1Char('/') + QString::fromLatin1(digest.toHex());
}

void SiteIconCache::store(const QByteArray& bytes, const QUrl& endpoint)
{
    const QString path = folder();
    // Only the parent is made here; the folder itself is left to makeFolder, which gives it its
    // private mode and checks it.
    QDir().mkpath(QFileInfo(path).path());
    if (PrivateFiles::makeFolder(path))
        PrivateFiles::writeFile(file(endpoint), bytes);
}

void SiteIconCache::trim()
{
    QFileInfoList files = QDir(folder()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    if (files.size() <= fileLimit)
        return;
    // Newest first, so of 300 files the last 44 are deleted.
    std::stable_sort(files.begin(), files.end(),
                     [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    for (auto it = files.cbegin() + fileLimit; it != files.cend(); ++it)
        QFile::remove(it->filePath());
}

std::optional<QImage> SiteIconCache::fetched(const QString& address)
{
    const std::optional<QUrl> site = endpoint(address);
    if (!site)
        return std::nullopt;
    if (const auto known = fetchedIcons_.constFind(*site); known != fetchedIcons_.constEnd())
        return *known;
    if (missingFiles_.contains(*site))
        return std::nullopt;
    QFile cached(file(*site));
    std::optional<QImage> image;
    // Reading one byte past the limit bounds the read and still lets a larger file show as too
    // large.
    if (cached.open(QIODevice::ReadOnly))
        image = BrowserInfoProvider::faviconImage(cached.read(BrowserInfoProvider::faviconByteLimit + 1));
    // A file that does not decode is remembered as missing too, so it is not opened again at each
    // lookup.
    if (!image) {
        makeRoom(missingFiles_);
        missingFiles_.insert(*site);
        return std::nullopt;
    }
    makeRoom(fetchedIcons_);
    fetchedIcons_.insert(*site, *image);
    return image;
}

void SiteIconCache::noteFetched(const QUrl& endpoint, const QImage& image)
{
    // If the entry stayed, it would hide the file on disk once the icons in memory are emptied.
    missingFiles_.remove(endpoint);
    makeRoom(fetchedIcons_);
    fetchedIcons_.insert(endpoint, image);
}

void SiteIconCache::noteFailed(const QUrl& endpoint, platform::Seconds now)
{
    makeRoom(failedRequests_);
    // The end of the wait is stored, not its start: a failure at 1000 holds until 1300, and at
    // 1300 exactly the endpoint is free again.
    failedRequests_.insert(endpoint, now + failureBackOff);
}

bool SiteIconCache::isBackedOff(const QUrl& endpoint, platform::Seconds now) const
{
    const auto until = failedRequests_.constFind(endpoint);
    return until != failedRequests_.constEnd() && *until > now;
}

// Each success needs one endFetch, whatever the outcome of the fetch, or its place among the six
// stays taken.
bool SiteIconCache::beginFetch(const QUrl& endpoint)
{
    if (fetching_.size() >= fetchLimit || fetching_.contains(endpoint))
        return false;
    fetching_.insert(endpoint);
    return true;
}

void SiteIconCache::endFetch(const QUrl& endpoint)
{
    fetching_.remove(endpoint);
}
