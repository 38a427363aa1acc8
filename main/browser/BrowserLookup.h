#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// What the browser data lookups derive from titles and addresses: the page title a
// browser keeps in its History database, the queries that find a page's address there,
// web addresses and cache keys.
namespace BrowserLookup {

// The most recent http(s) address of a page titled ?1, also behind a "(3) " counter.
extern const QString historySQL;
// Seconds to wait between repeated history lookups.
const QList<double>& retryDelays();

// The page title that a browser stores for a window or tab title.
QString historyTitle(const QString& title);
// A LIKE pattern (backslash escapes) that matches the title with any numbers in it;
// absent when the title has no numbers or too little text besides them.
std::optional<QString> numberPattern(const QString& title);
// The text when it is an absolute http or https address with a host.
std::optional<QString> webURL(const QString& text);
// A key for caches of a page in one browser data folder.
QString cacheKey(const QString& folder, const QUrl& root, const QString& url);
// Whether the page address and icon cached for a window must be dropped.
bool shouldClear(const std::optional<QString>& previousTarget, const QString& target,
                 const std::optional<QString>& previousURL, const std::optional<QString>& url);

} // namespace BrowserLookup
