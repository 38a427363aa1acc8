/*
 * Sends made-up key and input method events to a search field and checks which of them become text
 * and which become commands. A single space goes to the onSpace callback, and editing keys are
 * offered to commandHandler as selector names before the field acts on them. The last test checks
 * that the window hands out its editor only for a search field.
 */
#include "support/PresentationTest.h"

#include "presentation/SwitcherSearchField.h"
#include "presentation/SwitcherWindow.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

class SearchFieldTest : public PresentationTest {
protected:
    SearchFieldTest() : field(new SwitcherSearchField(&window))
    {
        window.searchField = field;
        field->onSpace = [this] { ++spaces; };
        window.resize(300, 60);
        window.show();
        // A widget gets the keyboard focus only while its window is the active one, so this comes
        // before setFocus().
        QApplication::setActiveWindow(&window);
        field->setFocus();
    }

    void key(int code, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(field, &press);
    }

    // The preedit is text still being composed. An empty preedit with a commit string ends the
    // composition and inserts that string.
    void compose(const QString& preedit, const QString& commit = {})
    {
        QInputMethodEvent event(preedit, {});
        event.setCommitString(commit);
        QApplication::sendEvent(field, &event);
    }

    // Declared before field, because members are built in this order and the constructor passes
    // the window's address to the field.
    SwitcherWindow window{false};
    SwitcherSearchField* field;
    int spaces = 0;
};

TEST_F(SearchFieldTest, ALoneSpaceStepsInsteadOfTyping)
{
    key(Qt::Key_A, QStringLiteral("a"));
    key(Qt::Key_Space, QStringLiteral(" "));
    // U+3000 is the full-width space, which arrives as a commit instead of a key press. It steps
    // as well, which makes the count 2.
    compose(QString(), QStringLiteral("\u3000"));
    EXPECT_EQ(spaces, 2);
    EXPECT_EQ(field->text(), QStringLiteral("a"));
}

TEST_F(SearchFieldTest, SpacesAreTypedWhileComposingOrWithoutAStepOrInAGroup)
{
    compose(QStringLiteral("か"));
    EXPECT_TRUE(field->hasMarkedText());
    key(Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(spaces, 0);
    compose(QString(), QStringLiteral("蚊"));
    EXPECT_FALSE(field->hasMarkedText());
    // Only a space that arrives alone steps. Two at once, or one together with a letter, are text.
    field->insertTyped(QStringLiteral("  "));
    field->insertTyped(QStringLiteral(" b"));
    EXPECT_EQ(spaces, 0);
    field->onSpace = nullptr;
    key(Qt::Key_Space, QStringLiteral(" "));
    // In order: the space typed while composing, the committed 蚊, two spaces, a space with b, and
    // the last space, which is typed because onSpace is empty.
    EXPECT_EQ(field->text(), QStringLiteral(" 蚊   b "));
}

TEST_F(SearchFieldTest, CommandASelectsTheWholeQueryOnly)
{
    field->setText(QStringLiteral("query"));
    field->deselect();
    // Shift or Alt held along with Meta makes it a different shortcut, so nothing gets selected.
    key(Qt::Key_A, QStringLiteral("a"), Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_FALSE(field->hasSelectedText());
    key(Qt::Key_A, QStringLiteral("a"), Qt::MetaModifier | Qt::AltModifier);
    EXPECT_FALSE(field->hasSelectedText());
    key(Qt::Key_A, QStringLiteral("a"), Qt::MetaModifier);
    EXPECT_EQ(field->selectedText(), QStringLiteral("query"));
    EXPECT_EQ(field->text(), QStringLiteral("query"));
}

TEST_F(SearchFieldTest, EditingCommandsGoToTheHandlerFirst)
{
    QStringList offered;
    field->commandHandler = [&](const QString& selector) {
        offered.append(selector);
        // True means handled, so the field does nothing more. False for deleteBackward: lets the
        // field carry out its own deletion.
        return selector != QStringLiteral("deleteBackward:");
    };
    field->setText(QStringLiteral("ab"));
    key(Qt::Key_Down, QString());
    key(Qt::Key_Return, QStringLiteral("\r"));
    key(Qt::Key_Escape, QString());
    key(Qt::Key_Backspace, QString());
    EXPECT_EQ(offered, (QStringList{QStringLiteral("moveDown:"), QStringLiteral("insertNewline:"),
                                    QStringLiteral("cancelOperation:"), QStringLiteral("deleteBackward:")}));
    EXPECT_EQ(field->text(), QStringLiteral("a")); // not handled: the field deleted a character
}

TEST(SwitcherFieldEditorTest, OnlyASwitcherSearchFieldGetsTheEditor)
{
    SwitcherWindow window(false);
    SwitcherSearchField field;
    QObject other;
    SwitcherFieldEditor* editor = window.fieldEditor(&field);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->field, &field);
    // A second request returns the same editor instead of making another.
    EXPECT_EQ(window.fieldEditor(&field), editor);
    EXPECT_EQ(window.fieldEditor(&other), nullptr);
}
