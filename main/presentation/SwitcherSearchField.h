#pragma once

#include <QLineEdit>

#include <functional>

class SwitcherFieldEditor;

// The search field of a switcher panel. Editing commands (arrows, Return, Escape,
// Tab, Backspace) are offered to `commandHandler` by their command names first.
class SwitcherSearchField : public QLineEdit {
public:
    explicit SwitcherSearchField(QWidget* parent = nullptr);

    // Called instead of inserting a typed space.
    std::function<void()> onSpace;
    // Offered each editing command; true when it was handled.
    std::function<bool(const QString& selector)> commandHandler;

    // An input method is composing text.
    bool hasMarkedText() const { return !preedit_.isEmpty(); }
    // The editor the window hands out for this field, when it is in a switcher window.
    SwitcherFieldEditor* currentEditor();
    // Inserts typed text as the field editor decides.
    void insertTyped(const QString& text);

    // The editing command of a key press ("moveUp:", "insertNewline:", ...), or empty.
    static QString commandSelector(const QKeyEvent& event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    QString preedit_;
};
