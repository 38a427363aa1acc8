#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>

// Text helpers that treat the whole of Unicode alike: browser and Slack texts come in
// Japanese as often as in English, so an ideographic space trims like an ASCII one.
namespace UnicodeText {

// White space and line breaks (the separator categories, tab to carriage return, U+0085).
inline bool isSpaceOrNewline(char32_t c) { return QChar::isSpace(c); }
// White space without line breaks: the space separators and the tab.
inline bool isHorizontalSpace(char32_t c) { return c == U'\t' || QChar::category(c) == QChar::Separator_Space; }

// The text without the leading and trailing characters that `strip` accepts.
QString trimmed(const QString& text, const std::function<bool(char32_t)>& strip);

inline QString trimmedSpacesAndNewlines(const QString& text) { return trimmed(text, isSpaceOrNewline); }
inline QString trimmedSpaces(const QString& text) { return trimmed(text, isHorizontalSpace); }

// Whether the text contains any of the needles.
bool containsAny(const QString& text, const QStringList& needles, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// Whether any character carries a numeric property (decimal digits, letter and other numbers).
bool containsNumeric(const QString& text);

// The number of user-perceived characters (grapheme clusters).
qsizetype characterCount(const QString& text);

} // namespace UnicodeText
