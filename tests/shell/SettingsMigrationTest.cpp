/*
 * Checks the two steps that prepare settings at program start: copying keys from an older domain,
 * and turning keep-open on for people who already used the program. Each step sets its own flag in
 * the store, and the copy looks at its flag so that it happens once. Some tests run both steps on
 * real files through runEntrySteps; others pass a lambda as the reader, to choose the input or
 * count the reads. The copy comes first because the keys it brings over count as signs of an
 * existing user.
 */
#include "shell/SettingsDomain.h"
#include "shell/SettingsMigration.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString bundleID = QStringLiteral("io.pavrelle.Pavrelle");

class SettingsMigrationTest : public TestEnvironment {
protected:
    // Writes the older domain's file as an earlier build would have left it.
    void writePreviousDomain(const QVariantMap& values)
    {
        // A store of its own on the older domain's path, so these values reach settings() only if
        // the migration copies them.
        platform::SettingsStore previous(SettingsDomain::filePath(SettingsMigration::previousDomain));
        for (auto it = values.begin(); it != values.end(); ++it)
            previous.setValue(it.key(), it.value());
    }

    // The two steps in the order the program entry runs them, with the real readers.
    void runEntrySteps()
    {
        // With the steps swapped, someone whose settings lie only in the older domain would have
        // no saved keys yet and would be taken for a new user.
        SettingsMigration::run(settings(), bundleID, SettingsMigration::previousSettings);
        SettingsMigration::keepOpenForExistingUsers(settings(), SettingsMigration::savedPavrelleKeys);
    }
};

} // namespace

TEST_F(SettingsMigrationTest, FirstRunOfANewUserOnlySetsTheTwoFlags)
{
    runEntrySteps();

    EXPECT_EQ(settings().boolValue(SettingsMigration::doneKey), true);
    EXPECT_EQ(settings().boolValue(SettingsMigration::keepOpenCheckedKey), true);
    EXPECT_FALSE(settings().value(SettingsMigration::keepOpenKey)) << "keep-open stays off for a new user";
    // Exactly the two flags, so neither step may leave any other key behind.
    EXPECT_EQ(settings().storedKeys().size(), 2);
}

TEST_F(SettingsMigrationTest, CopiesOnlyThisProgramsMissingKeysWithTheirTypes)
{
    settings().setString("PavrelleLanguage", "en");
    writePreviousDomain({{"PavrelleLanguage", QString("ja")},
                         {"PavrellePinnedApps", QVariantList{QString("com.google.Chrome"), QString("com.apple.Safari")}},
                         {"PavrelleEnabled", false},
                         {"PVReadChromeURLsOnIconRefresh", true},
                         {"AppleLanguages", QVariantList{QString("ja")}},
                         {"NSWindow Frame Setup", QString("0 0 100 100")}});

    // Of the six older keys, PavrelleLanguage is already present and AppleLanguages and the window
    // frame belong to others. That leaves three: the pinned apps, PavrelleEnabled and the key that
    // begins with PV.
    const int copied = SettingsMigration::run(settings(), bundleID, SettingsMigration::previousSettings);

    EXPECT_EQ(copied, 3);
    EXPECT_EQ(settings().stringValue("PavrelleLanguage"), QString("en")) << "a value of our own is never replaced";
    EXPECT_EQ(settings().boolValue("PavrelleEnabled"), false);
    EXPECT_EQ(settings().boolValue("PVReadChromeURLsOnIconRefresh"), true);
    const auto pinned = settings().listValue("PavrellePinnedApps");
    ASSERT_TRUE(pinned);
    EXPECT_EQ(pinned->size(), 2);
    EXPECT_FALSE(settings().value("AppleLanguages")) << "keys of other programs stay behind";
    EXPECT_FALSE(settings().value("NSWindow Frame Setup"));
    EXPECT_EQ(settings().boolValue(SettingsMigration::doneKey), true);
}

TEST_F(SettingsMigrationTest, AKeyOfAnyTypeAlreadyPresentIsLeftAloneAndNotCounted)
{
    // A string stands where a bool belongs. A check by boolValue could take the key for missing
    // and overwrite it, so what counts is that some value is there.
    settings().setString("PavrelleEnabled", "not a bool");
    const int copied = SettingsMigration::run(settings(), bundleID, [] {
        return std::optional<QVariantMap>({{"PavrelleEnabled", false}});
    });
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(settings().stringValue("PavrelleEnabled"), QString("not a bool"));
}

TEST_F(SettingsMigrationTest, CopyIsSkippedWithoutTouchingTheFlagUnderTheOlderIdentityOrWithoutOne)
{
    int reads = 0;
    // Counts its calls, so the test can tell that the identity is checked before anything is read.
    const auto reader = [&reads] {
        ++reads;
        return std::optional<QVariantMap>({{"PavrelleEnabled", false}});
    };
    // Under the older identity the program would be copying from its own domain; with no identity
    // it can't tell which domain it has.
    for (const std::optional<QString>& identity : {std::optional<QString>(SettingsMigration::previousDomain),
                                                   std::optional<QString>()}) {
        EXPECT_EQ(SettingsMigration::run(settings(), identity, reader), 0);
        // The flag stays unset, so a later start under the proper identity can still make the
        // copy.
        EXPECT_FALSE(settings().value(SettingsMigration::doneKey));
    }
    EXPECT_EQ(reads, 0);
}

TEST_F(SettingsMigrationTest, CopyIsTriedOnceEvenWhenTheOlderDomainIsUnreadable)
{
    const QString path = SettingsDomain::filePath(SettingsMigration::previousDomain);
    // Nothing has written the older domain yet, so its folder may not exist, and opening the file
    // for writing would not create it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();

    EXPECT_FALSE(SettingsMigration::previousSettings());
    EXPECT_EQ(SettingsMigration::run(settings(), bundleID, SettingsMigration::previousSettings), 0);
    // The flag is set although nothing could be read, which is what ends the attempts.
    EXPECT_EQ(settings().boolValue(SettingsMigration::doneKey), true);

    // The older domain can now be read and holds a key that would be copied, so the 0 below can
    // come only from the flag.
    writePreviousDomain({{"PavrelleEnabled", false}});
    EXPECT_EQ(SettingsMigration::run(settings(), bundleID, SettingsMigration::previousSettings), 0)
        << "the copy is not tried again";
    EXPECT_FALSE(settings().value("PavrelleEnabled"));
}

TEST_F(SettingsMigrationTest, AnEmptyOrMissingOlderDomainReadsAsNothing)
{
    EXPECT_FALSE(SettingsMigration::previousSettings());
    // An empty map sets no value, and a domain without values must read the same as one that is
    // missing.
    writePreviousDomain({});
    EXPECT_FALSE(SettingsMigration::previousSettings());
}

TEST_F(SettingsMigrationTest, KeepOpenIsTurnedOnOnceForAnExistingUserAndSwitchingItOffSticks)
{
    // The stored value is false on purpose: that the key is saved marks an existing user, whatever
    // it holds.
    settings().setBool("PavrelleTreeRecencyOrder", false);
    runEntrySteps();
    EXPECT_EQ(settings().boolValue(SettingsMigration::keepOpenKey), true);

    // Stands for the user switching keep-open off; the next start must respect that.
    settings().setBool(SettingsMigration::keepOpenKey, false);
    runEntrySteps();
    EXPECT_EQ(settings().boolValue(SettingsMigration::keepOpenKey), false);
}

TEST_F(SettingsMigrationTest, KeepOpenDecisionFollowsTheSavedKeys)
{
    struct Case {
        const char* name;
        QStringList savedKeys;
        std::optional<QVariant> keepOpenBefore;
        bool turnedOn;
        std::optional<QVariant> keepOpenAfter;
    };
    // The two flags are written by the migration itself, so finding them says nothing about
    // earlier use. A keep-open value already stored is kept in any type, even the string "yes".
    const QList<Case> cases{
        {"saved keep-open false stays false", {"PavrelleKeepsSwitcherOpen"}, QVariant(false), false, QVariant(false)},
        {"keep-open of another type counts as a value", {"PavrellePinnedApps"}, QVariant("yes"), false, QVariant("yes")},
        {"only the two flags saved", {"PavrelleKeepOpenDefaultChecked", "PavrelleSettingsCopiedFromLocalDomain"},
         std::nullopt, false, std::nullopt},
        {"the prefix is case-sensitive", {"pavrelleEnabled", "AppleLanguages"}, std::nullopt, false, std::nullopt},
        {"an existing user", {"AppleLanguages", "PavrelleEnabled"}, std::nullopt, true, QVariant(true)},
    };
    for (const Case& c : cases) {
        // A new store for each case, so the checked flag of one case can't decide the next. The
        // saved keys come from the lambda and need not be in this store.
        platform::SettingsStore store;
        if (c.keepOpenBefore)
            store.setValue(SettingsMigration::keepOpenKey, *c.keepOpenBefore);
        EXPECT_EQ(SettingsMigration::keepOpenForExistingUsers(store, [&c] { return c.savedKeys; }), c.turnedOn)
            << c.name;
        EXPECT_EQ(store.value(SettingsMigration::keepOpenKey), c.keepOpenAfter) << c.name;
        // The flag is set whatever was decided, also when keep-open was left alone.
        EXPECT_EQ(store.boolValue(SettingsMigration::keepOpenCheckedKey), true) << c.name;
    }
}

TEST_F(SettingsMigrationTest, SettingsCopiedFromTheOlderDomainMakeAnExistingUser)
{
    writePreviousDomain({{"PavrelleShowsPlaceHistory", false}});
    runEntrySteps();
    EXPECT_EQ(settings().boolValue("PavrelleShowsPlaceHistory"), false);
    EXPECT_EQ(settings().boolValue(SettingsMigration::keepOpenKey), true);
}
