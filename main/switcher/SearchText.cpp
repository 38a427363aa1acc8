/*
 * Splits a query into terms and folds texts into a form in which a plain substring test ignores
 * case and accents.
 */
#include "switcher/SearchText.h"

namespace SearchText {

namespace {

bool isAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

QStringList terms(const QString& query)
{
    QStringList result;
    QString current;
    for (QChar c : query) {
        if (c.isSpace()) {
            if (!current.isEmpty())
                result.append(std::exchange(current, QString()));
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        result.append(current);
    return result;
}

QString folded(const QString& text)
{
    // Decomposition leaves ASCII unchanged, so lower-casing alone gives the same result at less
    // cost.
    if (isAscii(text))
        return text.toLower();
    // Splits é into e and a combining accent, which the loop drops, and turns a full-width A into
    // a plain one.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString result;
    result.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing)
            result.append(c);
    }
    return result.toCaseFolded();
}

} // namespace SearchText
