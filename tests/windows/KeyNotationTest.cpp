/*
 * Checks how key symbols in texts and chords are shown. If the installed keyboard names its
 * modifier keys, names replace the symbols and are joined with plus signs; otherwise the symbols
 * stay.
 */
#include "windows/KeyNotation.h"

#include "platform/sim/SimTapHost.h"

#include <gtest/gtest.h>

using namespace platform::ModifierFlag;

namespace {

// A keyboard that knows its modifier keys by name, installed while it lives.
class NamingKeyboard {
public:
    explicit NamingKeyboard(bool names)
    {
        // Without names the host is still installed, which differs from having no host at all.
        if (names)
            host_.setModifierNames({{shift, "Shift"}, {control, "Ctrl"}, {option, "Alt"}, {command, "Super"}});
        platform::TapHost::install(&host_);
    }
    // The installed pointer refers to a member, so it must be cleared before that member is
    // destroyed.
    ~NamingKeyboard() { platform::TapHost::install(nullptr); }

private:
    platform::sim::SimTapHost host_;
};

} // namespace

TEST(KeyNotationTest, NamesReplaceTheSymbolsAndJoinTheKeyAfterThem)
{
    const NamingKeyboard keyboard(true);
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {"Press ⌘Q again to quit.", "Press Super+Q again to quit."},
        {"タブを閉じる（⌘W）", "タブを閉じる（Super+W）"},
        {"⌘F・文字を入力", "Super+F・文字を入力"},
        {"⌘W  ⌘Q", "Super+W  Super+Q"},
        {"Enter  ⌥", "Enter  Alt"},
        {"⌃⇧P", "Ctrl+Shift+P"},
        {"Tab  ← →  ↩ ⌫", "Tab  ← →  ↩ ⌫"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyNotation::shown(c.text), c.shown) << c.text.toStdString();
    EXPECT_EQ(KeyNotation::chord(command, "Tab"), "Super+Tab");
    // A mask carries no order; chord() itself puts Ctrl first and Super last.
    EXPECT_EQ(KeyNotation::chord(control | option | shift | command, "Tab"), "Ctrl+Alt+Shift+Super+Tab");
}

TEST(KeyNotationTest, WhereTheKeysGoBySymbolsTextsStayAsTheyAre)
{
    for (bool installed : {false, true}) {
        // Lives for one pass, so the keyboard is uninstalled when the pass ends.
        std::optional<NamingKeyboard> keyboard;
        if (installed)
            keyboard.emplace(false);
        EXPECT_EQ(KeyNotation::shown("Press ⌘Q again to quit."), "Press ⌘Q again to quit.") << installed;
        EXPECT_EQ(KeyNotation::chord(command, "Tab"), "⌘ Tab") << installed;
        EXPECT_EQ(KeyNotation::chord(control | option, "Space"), "⌃⌥ Space") << installed;
    }
}
