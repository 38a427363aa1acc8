/*
 * Checks how shortcut bindings are stored, loaded, titled and matched against key presses. The
 * storage tests write settings and then let a new `HotkeyTap` read them, with the JSON list taking
 * precedence over the older single setting whenever it can be decoded. The matching tests need no
 * settings, since `HotkeyTap::match` gets its bindings as an argument.
 */
#include "HotkeyTapFixture.h"

using Binding = HotkeyTap::Binding;
using Key = HotkeyTap::Key;

namespace {
const QString bindingsKey = QStringLiteral("PavrelleSwitcherBindings");
const QString olderKey = QStringLiteral("PavrelleSwitcherShortcut");
} // namespace

class HotkeyTapBindingTest : public TestEnvironment {
protected:
    // A new tap for each call shows what the settings alone produce, with nothing carried over
    // from an earlier tap. It is never started, so no tap host is needed.
    QList<Binding> initialBindings() { return HotkeyTap().bindings(); }
};

TEST_F(HotkeyTapBindingTest, WithNothingStoredTheListIsCommandTab)
{
    const QList<Binding> bindings = initialBindings();
    EXPECT_EQ(bindings, QList<Binding>{tabBinding(commandFlag)});
    // The ID joins the key code and the raw flags in decimal: 1048576 is 0x100000, the Command
    // flag.
    EXPECT_EQ(bindings.first().id(), "48:1048576");
    EXPECT_EQ(bindings.first().title(), "⌘ Tab");
}

TEST_F(HotkeyTapBindingTest, TheOlderSettingChoosesTheTabModifiers)
{
    struct Case {
        QString stored;
        uint64_t flags;
        QString title;
    };
    // 0x180000 is Command, 0x100000, together with Option, 0x80000. An unknown word such as
    // "hyper" falls back to Command.
    for (const Case& c : QList<Case>{{"commandOption", 0x180000, "⌥⌘ Tab"},
                                     {"option", optionFlag, "⌥ Tab"},
                                     {"control", controlFlag, "⌃ Tab"},
                                     {"command", commandFlag, "⌘ Tab"},
                                     {"hyper", commandFlag, "⌘ Tab"}}) {
        settings().setString(olderKey, c.stored);
        const QList<Binding> bindings = initialBindings();
        ASSERT_EQ(bindings.size(), 1);
        EXPECT_EQ(bindings.first().rawFlags, c.flags) << qPrintable(c.stored);
        EXPECT_EQ(bindings.first().title(), c.title);
    }
}

TEST_F(HotkeyTapBindingTest, TitlesListTheModifiersControlOptionShiftCommand)
{
    // 0x1E0000 is the sum of Shift 0x20000, Control 0x40000, Option 0x80000 and Command 0x100000,
    // so the title's order is not the order of the bits.
    EXPECT_EQ((Binding{Key::tab, 0x1E0000, "Tab", true}).title(), "⌃⌥⇧⌘ Tab");
    EXPECT_EQ((Binding{Key::space, 0xC0000, "Space", true}).title(), "⌃⌥ Space");
}

TEST_F(HotkeyTapBindingTest, WrittenBindingsRoundTripInOrderWithTheirMembersInOrder)
{
    // The list includes a disabled binding and a name made of a quote and a backslash, which JSON
    // has to escape.
    const QList<Binding> written{tabBinding(commandFlag, false), {Key::space, 0xC0000, "Space", true},
                                 {42, commandFlag, "\"\\", true}};
    // The older setting disagrees on purpose: it must lose against a written list.
    settings().setString(olderKey, "option");
    HotkeyTap().setBindings(written);

    EXPECT_EQ(initialBindings(), written);
    // Comparing the raw text pins the order of the members; sorting them by name would put
    // "enabled" first.
    const QByteArray stored = *settings().bytesValue(bindingsKey);
    EXPECT_TRUE(stored.startsWith(R"([{"key":48,"rawFlags":1048576,"keyName":"Tab","enabled":false},)")) << stored.data();
}

TEST_F(HotkeyTapBindingTest, AStoredEmptyListMeansNoShortcut)
{
    // An empty array is a valid list, unlike data that cannot be decoded, so the older setting
    // must not step in.
    settings().setBytes(bindingsKey, "[]");
    settings().setString(olderKey, "option");
    EXPECT_TRUE(initialBindings().isEmpty());
}

TEST_F(HotkeyTapBindingTest, UndecodableDataLeavesTheChoiceToTheOlderSettingAndStaysStored)
{
    settings().setString(olderKey, "control");
    // Each entry breaks one rule: not JSON, no array, a missing member, a string or a fraction as
    // key, negative flags, a number for a bool. In the last one a good binding is followed by a
    // bad element, and the whole list is rejected.
    for (const QByteArray& data :
         {QByteArray("not json"), QByteArray(R"({"key":48})"),
          QByteArray(R"([{"key":48,"rawFlags":1048576,"keyName":"Tab"}])"),
          QByteArray(R"([{"key":"48","rawFlags":1048576,"keyName":"Tab","enabled":true}])"),
          QByteArray(R"([{"key":48.5,"rawFlags":1048576,"keyName":"Tab","enabled":true}])"),
          QByteArray(R"([{"key":48,"rawFlags":-1,"keyName":"Tab","enabled":true}])"),
          QByteArray(R"([{"key":48,"rawFlags":1048576,"keyName":"Tab","enabled":1}])"),
          QByteArray(R"([{"key":48,"rawFlags":1048576,"keyName":"Tab","enabled":true}, 3])")}) {
        settings().setBytes(bindingsKey, data);
        EXPECT_EQ(initialBindings(), QList<Binding>{tabBinding(controlFlag)}) << data.data();
        // Loading must not overwrite what it could not read.
        EXPECT_EQ(settings().bytesValue(bindingsKey), data);
    }
}

TEST_F(HotkeyTapBindingTest, StoredFlagsAreCutToTheModifiers)
{
    // 1048840 is 1048576 plus 264, and the 264 lies outside the modifier bits, so plain Command
    // remains. The members also come in another order here, which must not matter.
    settings().setBytes(bindingsKey, R"([{"enabled":true,"keyName":"Tab","rawFlags":1048840,"key":48}])");
    EXPECT_EQ(initialBindings(), QList<Binding>{tabBinding(commandFlag)});
}

TEST(HotkeyTapMatch, MatchesForwardThenTabBindingsBackwardThroughShift)
{
    const QList<Binding> bindings{tabBinding(commandFlag), tabBinding(optionFlag, false),
                                  tabBinding(commandFlag | shiftFlag | controlFlag),
                                  {Key::space, controlFlag, "Space", true}, tabBinding(0), tabBinding(shiftFlag)};
    struct Case {
        const char* name;
        int64_t key;
        uint64_t flags;
        std::optional<uint64_t> matchedFlags;
        bool backward;
    };
    // The flags must match exactly once non-modifier bits such as 0x100 are dropped.
    // Shift-Command-Tab has no binding of its own, so it runs Command-Tab backward; with Control
    // added it has one, and that runs forward.
    const QList<Case> cases{
        {"Command-Tab", Key::tab, commandFlag | 0x100, commandFlag, false},
        {"Shift-Command-Tab runs it backward", Key::tab, commandFlag | shiftFlag, commandFlag, true},
        {"a disabled binding never matches", Key::tab, optionFlag, std::nullopt, false},
        {"nor backward", Key::tab, optionFlag | shiftFlag, std::nullopt, false},
        {"a Shift binding matches forward", Key::tab, commandFlag | shiftFlag | controlFlag,
         commandFlag | shiftFlag | controlFlag, false},
        {"Control-Space", Key::space, controlFlag, controlFlag, false},
        {"only Tab goes backward", Key::space, controlFlag | shiftFlag, std::nullopt, false},
        {"extra modifiers do not match", Key::tab, commandFlag | optionFlag, std::nullopt, false},
        {"a binding without Control, Option or Command is not live", Key::tab, 0, std::nullopt, false},
        {"nor is a Shift-only one", Key::tab, shiftFlag, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto found = HotkeyTap::match(c.key, c.flags, bindings);
        // Asserted before the skip below, so that a wrong miss or a wrong match fails instead of
        // being passed over.
        ASSERT_EQ(found.has_value(), c.matchedFlags.has_value()) << c.name;
        if (!found)
            continue;
        EXPECT_EQ(found->binding.rawFlags, *c.matchedFlags) << c.name;
        EXPECT_EQ(found->binding.key, c.key) << c.name;
        EXPECT_EQ(found->backward, c.backward) << c.name;
    }
}

TEST(HotkeyTapMatch, ShiftBindingListedFirstWinsForward)
{
    // Both bindings fit this press, the first forward and the second backward through Shift.
    const QList<Binding> bindings{tabBinding(commandFlag | shiftFlag), tabBinding(commandFlag)};
    const auto found = HotkeyTap::match(Key::tab, commandFlag | shiftFlag, bindings);
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->backward);
    EXPECT_EQ(found->binding.rawFlags, commandFlag | shiftFlag);
}

TEST(HotkeyTapKey, TextEntryHoldsTheCharacterKeys)
{
    const auto& keys = HotkeyTap::Key::textEntry();
    for (int64_t key : {0, 3, 47, 50, 65, 67, 69, 75, 78, 81, 89, 91, 95})
        EXPECT_TRUE(keys.contains(key)) << key;
    // The expected value is false for each code in this list: 36 is excluded by name and the
    // others are 48 or more.
    for (int64_t key : {36, 48 + 0, 49, 51, 53, 76, 90, 96, 123})
        EXPECT_EQ(keys.contains(key), key < 48 && key != 36) << key;
    // The total of 67 catches an added or missing key that the samples above do not touch.
    EXPECT_EQ(keys.size(), 47 + 6 + 9 + 5);
}
