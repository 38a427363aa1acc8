#pragma once

#include <QPointer>
#include <QString>

class SwitcherSearchField;

// The editor of the switcher's search field: a typed space steps through the
// list instead of entering the query, unless an input method is composing.
class SwitcherFieldEditor {
public:
    // The field being edited; set each time the window hands the editor out.
    QPointer<SwitcherSearchField> field;

    // True when the text was taken as a step (nothing is inserted); false when the
    // field inserts it as usual.
    bool insertText(const QString& text, bool hasMarkedText) const;
};
