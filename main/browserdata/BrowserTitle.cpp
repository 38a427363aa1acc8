/*
 * Splits a label or window title into segments and takes decorations off its end. parse removes
 * trailing segments for as long as they read as states, noting what they say, and stops at the
 * first that does not. windowCore drops the browser name before doing the same, and
 * givenWindowName compares its result with the active tab's title.
 */
#include "browserdata/BrowserTitle.h"

#include "browser/ChromiumUIText.h"
#include "browser/TitleSegments.h"
#include "browser/UnicodeText.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The page title is the first segment; it is never taken for a decoration.
constexpr qsizetype pageSegments = 1;

bool isState(const QString& segment)
{
    static const QRegularExpression memoryFigure(ChromiumUIText::memoryFigure,
                                                 QRegularExpression::UseUnicodePropertiesOption);
    const QString text = UnicodeText::trimmedSpaces(segment);
    return TitleSegments::isBrowserName(text) || UnicodeText::containsAny(text, ChromiumUIText::tabStates()) ||
           memoryFigure.match(text).hasMatch();
}

QStringList segments(const QString& text)
{
    return ChromiumUIText::normalized(text).split(TitleSegments::separator);
}

} // namespace

BrowserTitle::Parsed BrowserTitle::parse(const QString& text)
{
    QStringList parts = segments(text);
    Parsed parsed;
    // One segment is left in every case, so a page whose whole title reads like a state phrase
    // keeps it.
    while (parts.size() > pageSegments) {
        const QString& last = parts.last();
        const bool media = ChromiumUIText::isMediaActivity(last);
        if (!media && !isState(last))
            break;
        parsed.mediaActive = parsed.mediaActive || media;
        parsed.pinned = parsed.pinned || UnicodeText::containsAny(last, ChromiumUIText::pinned());
        // Removed last, since the reference used above points into this list.
        parts.removeLast();
    }
    parsed.title = parts.join(TitleSegments::separator);
    return parsed;
}

QString BrowserTitle::clean(const QString& text) { return parse(text).title; }

QString BrowserTitle::windowCore(const QString& windowTitle)
{
    const QString page = TitleSegments::withoutBrowserName(segments(windowTitle)).join(TitleSegments::separator);
    return UnicodeText::trimmedSpaces(clean(page));
}

std::optional<QString> BrowserTitle::givenWindowName(const QString& windowTitle,
                                                     const std::optional<QString>& activeTabTitle)
{
    if (!activeTabTitle)
        return std::nullopt;
    const QString core = windowCore(windowTitle);
    // A core equal to the tab's title is no given name; both sides are trimmed for the comparison.
    if (core.isEmpty() || core == UnicodeText::trimmedSpaces(*activeTabTitle))
        return std::nullopt;
    return core;
}
