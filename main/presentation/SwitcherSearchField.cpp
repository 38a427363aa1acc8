/*
 * Decides who handles each key press or input-method commit in the search field and leaves the
 * rest to QLineEdit. A key goes first to the window's shortcuts, then as a command name to
 * `commandHandler`, then, if it is plain printable text, through `insertTyped` to the window's
 * field editor. Committed text reaches that same editor only when no composition or replacement is
 * involved.
 */
#include "presentation/SwitcherSearchField.h"

#include "presentation/SwitcherFieldEditor.h"
#include "presentation/SwitcherWindow.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

SwitcherSearchField::SwitcherSearchField(QWidget* parent) : QLineEdit(parent) {}

// Looked up on every call; outside a switcher window it is null and callers fall back to
// QLineEdit's own editing.
SwitcherFieldEditor* SwitcherSearchField::currentEditor()
{
    auto* switcherWindow = dynamic_cast<SwitcherWindow*>(window());
    return switcherWindow ? switcherWindow->fieldEditor(this) : nullptr;
}

void SwitcherSearchField::insertTyped(const QString& text)
{
    const SwitcherFieldEditor* editor = currentEditor();
    if (editor && editor->insertText(text, hasMarkedText()))
        return;
    insert(text);
}

QString SwitcherSearchField::commandSelector(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Up:
        return QStringLiteral("moveUp:");
    case Qt::Key_Down:
        return QStringLiteral("moveDown:");
    case Qt::Key_Left:
        return QStringLiteral("moveLeft:");
    case Qt::Key_Right:
        return QStringLiteral("moveRight:");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("insertNewline:");
    case Qt::Key_Escape:
        return QStringLiteral("cancelOperation:");
    case Qt::Key_Tab:
        return QStringLiteral("insertTab:");
    case Qt::Key_Backtab:
        return QStringLiteral("insertBacktab:");
    case Qt::Key_Backspace:
        return QStringLiteral("deleteBackward:");
    default:
        return {};
    }
}

void SwitcherSearchField::keyPressEvent(QKeyEvent* event)
{
    if (auto* switcherWindow = dynamic_cast<SwitcherWindow*>(window()); switcherWindow && switcherWindow->performKeyEquivalent(*event)) {
        event->accept();
        return;
    }
    const QString selector = commandSelector(*event);
    // When the handler is unset or declines, the key falls through to QLineEdit, so Backspace
    // still deletes.
    if (!selector.isEmpty() && commandHandler && commandHandler(selector)) {
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers chords = Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier;
    const QString text = event->text();
    // Shift is not among the chords, so capital letters still count as typing.
    if (selector.isEmpty() && !(event->modifiers() & chords) && !text.isEmpty() && text.at(0).isPrint()) {
        insertTyped(text);
        event->accept();
        return;
    }
    // Command chords are shortcuts, never typing.
    if (event->modifiers() & Qt::MetaModifier) {
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SwitcherSearchField::inputMethodEvent(QInputMethodEvent* event)
{
    // Must be read before `preedit_` is overwritten: a commit that ends a composition has to go to
    // QLineEdit, which still holds the composed text.
    const bool wasComposing = hasMarkedText();
    preedit_ = event->preeditString();
    const SwitcherFieldEditor* editor = currentEditor();
    if (!wasComposing && preedit_.isEmpty() && event->replacementLength() == 0 && editor
        && editor->insertText(event->commitString(), false)) {
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}
