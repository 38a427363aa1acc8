#pragma once

#include <QString>
#include <QStringList>

// Text comparison of the switcher's search: whole-substring terms, compared
// without regard to case, diacritics or character width.
namespace SearchText {

// The query split at every white-space character, empty pieces dropped.
QStringList terms(const QString& query);
// The form in which texts are compared: a term matches a text when the folded
// term occurs in the folded text.
QString folded(const QString& text);

} // namespace SearchText
