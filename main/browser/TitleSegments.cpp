/*
 * Cuts a split window title just before its rightmost browser name, provided no more than a
 * profile name follows it.
 */
#include "browser/TitleSegments.h"

#include "browser/ChromiumUIText.h"

#include <QSet>

namespace {
// Segments that may follow the browser name: the profile name.
constexpr qsizetype maxSegmentsAfterName = 1;
} // namespace

bool TitleSegments::isBrowserName(const QString& segment)
{
    static const QSet<QString> names(ChromiumUIText::browserNames().cbegin(), ChromiumUIText::browserNames().cend());
    return names.contains(segment);
}

QStringList TitleSegments::withoutBrowserName(const QStringList& segments)
{
    for (qsizetype at = segments.size() - 1; at >= 0; --at) {
        if (!isBrowserName(segments.at(at)))
            continue;
        // Page, browser, profile: at is 1 and 3 - 1 - 1 = 1 segment follows, so only the page is
        // kept.
        if (at > 0 && segments.size() - at - 1 <= maxSegmentsAfterName)
            return segments.first(at);
        return segments;
    }
    return segments;
}
