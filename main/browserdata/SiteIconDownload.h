#pragma once

#include "browserdata/DownloadCancellation.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

// Getting a site's icon from the site: its /favicon.ico, else up to two icons that its home
// page declares. HTTPS only, no redirect followed, no cookies, short time limits and
// bounded bodies. Each call blocks its thread; run it off the main thread and the
// provider's queue.
namespace SiteIconDownload {

// How requests are made. Tests name their own certificate authority and map host names
// onto a local server; the program uses the system's authorities and real names.
struct Session {
    QString certificateAuthorities;
    // curl's "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT" entries.
    QStringList connectTo;
    // Shared by the copies of a session.
    std::shared_ptr<DownloadCancellation> cancellation = std::make_shared<DownloadCancellation>();
};

// The longest wait for more data, and for a whole transfer.
constexpr int requestTimeoutSeconds = 3;
constexpr int resourceTimeoutSeconds = 5;
// A home page is read up to this many bytes; an icon longer than the icon limit is refused.
constexpr qsizetype pageByteLimit = 131072;
constexpr int declaredIconLimit = 2;

// The body of a 200 answer: a page (type text/html, cut at the page limit) or an icon
// (refused past the icon limit); absent for anything else, and once the session is cancelled.
std::optional<QByteArray> download(const QUrl& url, const Session& session, bool html);
// The icons that a page's head declares, on the home page's own host over HTTPS, in order.
QList<QUrl> declaredIcons(const QString& page, const QUrl& home);
// The bytes of the site's icon that decode as one.
std::optional<QByteArray> downloadFavicon(const QUrl& endpoint, const Session& session);

} // namespace SiteIconDownload
