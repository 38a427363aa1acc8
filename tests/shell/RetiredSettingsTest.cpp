/*
 * Checks how settings that are no longer used are cleared from the store. One test covers the
 * plain list of retired keys, the other the older shortcut key, which goes only when the bindings
 * beside it can be read. Both call the removal directly on the test's own settings store.
 */
#include "shell/AppDelegate.h"

#include "support/TestEnvironment.h"

namespace {

const QString bindingsKey = QStringLiteral("PavrelleSwitcherBindings");
const QString olderShortcutKey = QStringLiteral("PavrelleSwitcherShortcut");

using RetiredSettingsTest = TestEnvironment;

} // namespace

TEST_F(RetiredSettingsTest, EveryRetiredKeyGoesAndOthersStay)
{
    for (const QString& key : AppDelegate::retiredSettings)
        settings().setBool(key, true);
    settings().setBool("PavrelleEnabled", false);

    AppDelegate::removeRetiredSettings(settings());
    // The second call finds the keys already gone and must change nothing.
    AppDelegate::removeRetiredSettings(settings());

    EXPECT_EQ(settings().storedKeys(), QStringList{"PavrelleEnabled"});
}

TEST_F(RetiredSettingsTest, OlderShortcutGoesOnlyWhenTheStoredBindingsCanBeRead)
{
    struct Case {
        const char* name;
        std::optional<QVariant> bindings;
        bool olderShortcutRemoved;
    };
    const QList<Case> cases{
        {"bindings stored", QVariant(QByteArray(R"([{"key":48,"rawFlags":1572864,"keyName":"Tab","enabled":true}])")),
         true},
        {"an empty list is a list", QVariant(QByteArray("[]")), true},
        {"no bindings", std::nullopt, false},
        {"damaged data", QVariant(QByteArray(R"([{"key":48,"rawFl)")), false},
        {"a binding lacks a member", QVariant(QByteArray(R"([{"key":48,"rawFlags":1048576,"keyName":"Tab"}])")), false},
        {"a member of the wrong type", QVariant(QByteArray(R"([{"key":"48","rawFlags":1048576,"keyName":"Tab","enabled":true}])")),
         false},
        {"a fractional key code", QVariant(QByteArray(R"([{"key":48.5,"rawFlags":1048576,"keyName":"Tab","enabled":true}])")),
         false},
        {"an object instead of a list", QVariant(QByteArray(R"({"key":48})")), false},
        {"text instead of data", QVariant(QString("[]")), false},
    };
    for (const Case& c : cases) {
        settings().setString(olderShortcutKey, "commandOption");
        // Clears what the case before stored; otherwise "no bindings" would still see the earlier
        // value.
        settings().remove(bindingsKey);
        if (c.bindings)
            settings().setValue(bindingsKey, *c.bindings);

        AppDelegate::removeRetiredSettings(settings());

        // Without readable bindings the older shortcut is the only record of the choice, so it has
        // to stay. "[]" counts as readable, while a list with one bad member does not.
        EXPECT_EQ(!settings().value(olderShortcutKey).has_value(), c.olderShortcutRemoved) << c.name;
        // Compares optionals, so a case without bindings also proves that none were written.
        EXPECT_EQ(settings().value(bindingsKey), c.bindings) << c.name << ": the bindings are never touched";
    }
}
