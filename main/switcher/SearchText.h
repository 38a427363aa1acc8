#pragma once

#include <QString>
#include <QStringList>

// Text comparison of the switcher's search: whole-substring terms, compared
// without regard to case, diacritics or character width.
namespace SearchText {

// The query split at every white-space character, empty pieces dropped.
QStringList terms(const QString& query);
// The form in which texts are compared.
QString folded(const QString& text);
// Whether `foldedTerm` (already folded) occurs in `text`.
bool contains(const QString& text, const QString& foldedTerm);

} // namespace SearchText
