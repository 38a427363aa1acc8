/*
 * Reads the private state, profile, tab count and group name out of Chromium titles and labels by
 * trying the texts and patterns of ChromiumUIText. For the last three, the first entry that yields
 * a usable value wins, and the result is absent when none does.
 */
#include "browser/BrowserGroupLabels.h"

#include "browser/ChromiumUIText.h"
#include "browser/UnicodeText.h"

namespace {
const QString separator = QStringLiteral(" - ");
}

bool BrowserGroupLabels::isPrivate(const QString& windowTitle)
{
    return UnicodeText::containsAny(windowTitle, ChromiumUIText::privateWindow(), Qt::CaseInsensitive);
}

std::optional<QString> BrowserGroupLabels::profile(const QString& windowTitle)
{
    const QString title = ChromiumUIText::normalized(windowTitle);
    for (const QString& name : ChromiumUIText::browserNames()) {
        const QString needle = separator + name + separator;
        // The last occurrence counts, because the page title in front may contain the same text.
        // With a browser named N, "x - N - y - N - Work" gives "Work", while "x - N" lacks the
        // closing separator and gives nothing.
        const qsizetype at = title.lastIndexOf(needle);
        if (at < 0)
            continue;
        const QString rest = UnicodeText::trimmedSpacesAndNewlines(title.mid(at + needle.size()));
        if (!rest.isEmpty())
            return rest;
    }
    return std::nullopt;
}

std::optional<int64_t> BrowserGroupLabels::tabCount(const QString& label)
{
    for (const QRegularExpression& expression : ChromiumUIText::groupTabCount()) {
        const QRegularExpressionMatch match = expression.match(label);
        // The start is negative when the pattern matched without its number group.
        if (!match.hasMatch() || match.capturedStart(1) < 0)
            continue;
        QString digits = match.captured(1);
        // "1,204" is read as 1204; a number too large for 64 bits fails the conversion and the
        // next pattern is tried.
        digits.remove(u',');
        if (digits.isEmpty())
            continue;
        bool ok = false;
        const qlonglong count = digits.toLongLong(&ok, 10);
        if (ok)
            return count;
    }
    return std::nullopt;
}

std::optional<QString> BrowserGroupLabels::groupName(const QString& label)
{
    for (const QRegularExpression& expression : ChromiumUIText::groupName()) {
        const QRegularExpressionMatch match = expression.match(label);
        if (!match.hasMatch())
            continue;
        const QString name = UnicodeText::trimmedSpacesAndNewlines(match.captured(1));
        if (!name.isEmpty())
            return name;
    }
    return std::nullopt;
}
