#pragma once

#include "platform/dispatch/Dispatcher.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

// Icons fetched from the sites themselves: on disk, one file per site, kept across runs,
// and in memory, with the sites whose file is missing, the sites whose fetch failed a
// little while ago and the fetches under way. A site is named by its icon endpoint,
// https://host/favicon.ico. One instance lives on the browser provider's queue.
class SiteIconCache {
public:
    // Each memory map is emptied whole rather than grow past this.
    static constexpr int memoryLimit = 500;
    // Files the disk cache keeps, the newest.
    static constexpr int fileLimit = 256;
    static constexpr platform::Seconds failureBackOff = 300;
    static constexpr int fetchLimit = 6;
    static inline const QString folderName = QStringLiteral("Pavrelle/SiteIcons");

    // The site's icon endpoint, for an https page on a public host name and the usual port only.
    static std::optional<QUrl> endpoint(const QString& address);
    // The disk cache folder, in the user's cache folder.
    static QString folder();
    // The endpoint's file: the SHA-256 of its address, in hexadecimal.
    static QString file(const QUrl& endpoint);
    // Writes the endpoint's icon bytes; a failure only leaves the disk cache without them.
    static void store(const QByteArray& bytes, const QUrl& endpoint);
    // Deletes all but the newest files.
    static void trim();

    // The icon kept for the address's site, read from disk once per site.
    std::optional<QImage> fetched(const QString& address);
    // A fetched icon, now kept in memory (its bytes are stored by the caller).
    void noteFetched(const QUrl& endpoint, const QImage& image);
    void noteFailed(const QUrl& endpoint, platform::Seconds now);
    bool isBackedOff(const QUrl& endpoint, platform::Seconds now) const;
    // Claims a fetch of the endpoint: false when it is under way or too many are.
    bool beginFetch(const QUrl& endpoint);
    void endFetch(const QUrl& endpoint);

private:
    QHash<QUrl, QImage> fetchedIcons_;
    QSet<QUrl> missingFiles_;
    QHash<QUrl, platform::Seconds> failedRequests_;
    QSet<QUrl> fetching_;
};
