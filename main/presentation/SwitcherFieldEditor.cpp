/*
 * Turns a lone typed space, ASCII or ideographic, into a call of the field's onSpace, and leaves
 * other text, or text being composed, to the field.
 */
#include "presentation/SwitcherFieldEditor.h"

#include "presentation/SwitcherSearchField.h"

namespace {
constexpr char16_t space = u' ';
constexpr char16_t ideographicSpace = u'\u3000';
} // namespace

bool SwitcherFieldEditor::insertText(const QString& text, bool hasMarkedText) const
{
    const bool loneSpace = text.size() == 1 && (text[0] == QChar(space) || text[0] == QChar(ideographicSpace));
    if (!loneSpace || hasMarkedText || !field || !field->onSpace)
        return false;
    field->onSpace();
    return true;
}
