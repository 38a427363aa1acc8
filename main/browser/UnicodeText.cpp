/*
 * Trims, searches and counts text by code point or grapheme rather than by UTF-16 unit. The
 * trimming walks inward from both ends through helpers that keep surrogate pairs whole.
 */
#include "browser/UnicodeText.h"

#include <QStringView>
#include <QTextBoundaryFinder>

namespace {

// Length in UTF-16 units of the code point that starts at `index`.
qsizetype unitsAt(const QString& text, qsizetype index)
{
    // An unpaired surrogate counts as one unit, so a scan moves forward even through malformed
    // text.
    return (text.at(index).isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) ? 2
                                                                                                              : 1;
}

char32_t codePointAt(const QString& text, qsizetype index)
{
    if (unitsAt(text, index) == 2)
        return QChar::surrogateToUcs4(text.at(index), text.at(index + 1));
    return text.at(index).unicode();
}

// Start of the code point that ends just before `end`.
qsizetype codePointStartBefore(const QString& text, qsizetype end)
{
    if (end >= 2 && text.at(end - 1).isLowSurrogate() && text.at(end - 2).isHighSurrogate())
        return end - 2;
    return end - 1;
}

} // namespace

QString UnicodeText::trimmed(const QString& text, const std::function<bool(char32_t)>& strip)
{
    qsizetype begin = 0;
    while (begin < text.size() && strip(codePointAt(text, begin)))
        begin += unitsAt(text, begin);
    qsizetype end = text.size();
    // Bounded by begin: a text that is stripped whole ends with end equal to begin and gives an
    // empty result.
    while (end > begin) {
        const qsizetype start = codePointStartBefore(text, end);
        if (!strip(codePointAt(text, start)))
            break;
        end = start;
    }
    return text.mid(begin, end - begin);
}

bool UnicodeText::containsAny(const QString& text, const QStringList& needles, Qt::CaseSensitivity cs)
{
    // An empty needle is contained in every text, so one in the list makes the answer true.
    for (const QString& needle : needles)
        if (text.contains(needle, cs))
            return true;
    return false;
}

bool UnicodeText::containsNumeric(const QString& text)
{
    for (const char32_t c : QStringView(text).toUcs4())
        if (QChar::isNumber(c))
            return true;
    return false;
}

qsizetype UnicodeText::characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at 0 and returns -1 past the last boundary, so each step counts one
    // cluster and an empty text gives 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}
