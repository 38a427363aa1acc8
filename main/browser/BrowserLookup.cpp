/*
 * Derives the inputs of browser history lookups and page caches from titles and addresses.
 * historyTitle reduces a window title to the page title, the form historySQL compares with, and
 * numberPattern gives a looser form for titles whose numbers vary. webURL decides what counts as a
 * page address, while cacheKey and shouldClear serve the cached results.
 */
#include "browser/BrowserLookup.h"

#include "browser/ChromiumUIText.h"
#include "browser/TitleSegments.h"
#include "browser/UnicodeText.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

const QStringList webSchemes{QStringLiteral("http"), QStringLiteral("https")};

// Text besides the numbers must be longer than this to tell pages apart.
constexpr qsizetype minimumPatternText = 5;

const QRegularExpression& notificationCounter()
{
    static const QRegularExpression expression(QStringLiteral(R"(^\([0-9]+\+?\)\s+)"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

const QRegularExpression& numberRun()
{
    static const QRegularExpression expression(QStringLiteral("[0-9][0-9,.]*"));
    return expression;
}

} // namespace

// For ?1 "Inbox", the stored title "(3) Inbox" has length 9 and its first ") " at position 3,
// which equals 9 - 5 - 1. The counter must therefore end right where the title begins.
const QString BrowserLookup::historySQL = QStringLiteral(
    "SELECT url FROM urls\n"
    "WHERE (title = ?1 OR (substr(title, 1, 1) = '(' AND substr(title, -length(?1)) = ?1\n"
    "       AND instr(title, ') ') = length(title) - length(?1) - 1))\n"
    "  AND url LIKE 'http%'\n"
    "ORDER BY last_visit_time DESC LIMIT 1");

const QList<double>& BrowserLookup::retryDelays()
{
    static const QList<double> delays{1.0, 3.0, 8.0};
    return delays;
}

QString BrowserLookup::historyTitle(const QString& title)
{
    const QStringList segments = ChromiumUIText::normalized(title).split(TitleSegments::separator);
    QString page = UnicodeText::trimmedSpacesAndNewlines(
        TitleSegments::withoutBrowserName(segments).join(TitleSegments::separator));
    const QRegularExpressionMatch counter = notificationCounter().match(page);
    if (counter.hasMatch())
        page.remove(counter.capturedStart(0), counter.capturedLength(0));
    return page;
}

std::optional<QString> BrowserLookup::numberPattern(const QString& title)
{
    if (!UnicodeText::containsNumeric(title))
        return std::nullopt;
    QString pattern = title;
    // Escaping comes before the numbers are replaced, or the inserted wildcards would be escaped
    // too; the backslash goes first for the same reason. "Sale_2024 now" becomes "Sale\_% now",
    // while "Top 10" leaves only "Top", three characters, and gives no pattern.
    pattern.replace(u'\\', QStringLiteral("\\\\"));
    pattern.replace(u'%', QStringLiteral("\\%"));
    pattern.replace(u'_', QStringLiteral("\\_"));
    pattern.replace(numberRun(), QStringLiteral("%"));
    QString text = pattern;
    text.remove(u'%');
    if (UnicodeText::characterCount(UnicodeText::trimmedSpacesAndNewlines(text)) > minimumPatternText)
        return pattern;
    return std::nullopt;
}

std::optional<QString> BrowserLookup::webURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    if (!webSchemes.contains(url.scheme().toLower()))
        return std::nullopt;
    return text;
}

QString BrowserLookup::cacheKey(const QString& folder, const QUrl& root, const QString& url)
{
    // A JSON array quotes each part, so different parts cannot run together into the same key.
    const QJsonArray parts{folder, QDir::cleanPath(root.path()), url};
    return QString::fromUtf8(QJsonDocument(parts).toJson(QJsonDocument::Compact));
}

bool BrowserLookup::shouldClear(const std::optional<QString>& previousTarget, const QString& target,
                                const std::optional<QString>& previousURL, const std::optional<QString>& url)
{
    if (!previousTarget || *previousTarget != target)
        return true;
    // For the same target, an unknown address is no evidence of a change, so the cached values
    // stay.
    if (!url)
        return false;
    if (!previousURL)
        return true;
    return *previousURL != *url;
}
