/*
 * Checks language choice, table lookup and text formatting with small JSON tables written to a
 * temporary folder. The fixture writes the Japanese and English tables first, and the lookup tests
 * then build a Localizer over that folder. The language comes from the stored preference or, when
 * that means system, from the preferred list handed to the Localizer. Formatting, language
 * resolution and the locale environment are also tested directly, without tables. The last test
 * reads the shipped tables instead and compares their keys.
 */
#include "support/TestEnvironment.h"

#include "platform/sim/SimTapHost.h"
#include "windows/L10n.h"
#include "windows/Log.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// Creates the folder if needed and replaces a table of the same name, since WriteOnly truncates.
// The QFile closes when the function returns, so the content is on disk before a Localizer reads
// it. A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
void writeTable(const QString& folder, const QString& name, const QByteArray& json)
{
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
}

// An unreadable file, invalid JSON and a root that is not an object all give an empty list, so a
// caller must treat an empty list as a failure. Sorting makes two tables comparable whatever order
// their keys are written in.
QStringList keysOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    QStringList keys = document.object().keys();
    keys.sort();
    return keys;
}

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment {
public:
    // A null value unsets the variable, while "" sets it to empty text; the tests need both. The
    // names are kept as bare pointers, so they must outlive this object, as string literals do.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values) {
            // The old value is read before the change below overwrites it. The nullopt records
            // that the variable was not set, which an empty QByteArray could not tell apart from a
            // variable set to nothing.
            saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            if (value)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }
    // Restores in the order of saving, so a name should be listed just once per object: a second
    // listing would have saved the temporary value of the first.
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

} // namespace

class L10nTest : public TestEnvironment {
protected:
    // The tables must exist before a test builds its Localizer. Keys are the Japanese texts
    // themselves, which is why a missing entry can still be shown as readable text.
    L10nTest()
    {
        writeTable(japanese(), "windows.json", R"({"タブ": "%1$@ タブ", "続き": "%1$@ 件"})");
        // The number under 数 is there on purpose: a value that is not text counts as missing, and
        // the lookup shows the key.
        writeTable(english(), "windows.json",
                   R"({"タブ": "%1$@ tabs and %2$@ tabs", "続き": "%1$@ more tabs, %1$@ unavailable windows",
                       "秒": "%1$@ seconds, %1$@ changes, %1$@ windows", "ゼロ": "%1$@ tabs", "数": 3})");
        // A second table in the same language folder, so that lookups have to find keys across
        // files. Neither key has a Japanese entry.
        writeTable(english(), "switcher.json", R"({"割合": "100%% of %1$@", "素": "100%% done"})");
    }

    QString japanese() const { return QDir(resources_.path()).filePath("ja.lproj"); }
    QString english() const { return QDir(resources_.path()).filePath("en.lproj"); }
    // Builds a new Localizer over the temporary tables. The preferred list matters only while the
    // selection is system.
    Localizer localizer(const QStringList& preferred = {}) const { return Localizer(resources_.path(), preferred); }

    QTemporaryDir resources_;
};

TEST_F(L10nTest, SystemChoiceFollowsTheFirstJapaneseOrEnglishPreference)
{
    struct Case {
        QStringList preferred;
        AppLanguage expected;
    };
    // The first entry whose language part is ja or en decides, whatever its case and whether - or
    // _ separates the region. {"de", "EN-gb", "ja"} passes over de and stops at EN-gb, so ja is
    // not reached. An empty part is skipped, so "-ja" still counts as Japanese, and a list without
    // a match gives English.
    const Case cases[] = {
        {{"fr-FR", "ja-JP"}, AppLanguage::japanese},
        {{"zh_Hans_CN"}, AppLanguage::english},
        {{"JA_JP"}, AppLanguage::japanese},
        {{"de", "EN-gb", "ja"}, AppLanguage::english},
        {{"", "-ja"}, AppLanguage::japanese},
        {{}, AppLanguage::english},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppLanguages::resolve(AppLanguage::system, c.preferred), c.expected) << c.preferred.join(',').toStdString();
    // An explicit choice wins over a preferred list that says otherwise.
    EXPECT_EQ(AppLanguages::resolve(AppLanguage::japanese, {"en"}), AppLanguage::japanese);
    EXPECT_EQ(AppLanguages::resolve(AppLanguage::english, {"ja"}), AppLanguage::english);
}

TEST_F(L10nTest, SelectionReadsAnythingButAKnownRawValueAsSystem)
{
    Localizer l10n = localizer({"ja-JP"});
    EXPECT_EQ(l10n.selection(), AppLanguage::system);
    // A value of the wrong type must read as system, just like the unknown text "fr" below. With
    // ja-JP preferred, system then resolves to Japanese.
    settings().setInteger(Localizer::preferenceKey, 1);
    EXPECT_EQ(l10n.selection(), AppLanguage::system);
    settings().setString(Localizer::preferenceKey, "fr");
    EXPECT_EQ(l10n.selection(), AppLanguage::system);
    EXPECT_EQ(l10n.language(), AppLanguage::japanese);

    l10n.select(AppLanguage::english);
    EXPECT_EQ(settings().stringValue(Localizer::preferenceKey), "en");
    EXPECT_EQ(l10n.language(), AppLanguage::english);
    // Choosing system stores the word "system" instead of removing the key, so the preference key
    // is still present afterwards.
    l10n.select(AppLanguage::system);
    EXPECT_EQ(settings().stringValue(Localizer::preferenceKey), "system");
    EXPECT_EQ(settings().storedKeys(), QStringList{Localizer::preferenceKey});
}

TEST_F(L10nTest, TextsAreLookedUpAndFormattedInTheEffectiveLanguage)
{
    struct Case {
        AppLanguage language;
        QString key;
        QStringList arguments;
        QString expected;
    };
    // An argument that is exactly "1" turns the nouns counted by it into the singular, even past
    // an adjective as in "1 more tab"; "01" and "1.0" keep the plural. A placeholder without an
    // argument stays as written, and an inserted "%2$@" is not expanded again. %% becomes % only
    // when arguments are given. A missing key is formatted itself, and Japanese does not borrow
    // the English entry for 割合.
    const Case cases[] = {
        {AppLanguage::english, "タブ", {"1", "3"}, "1 tab and 3 tabs"},
        {AppLanguage::english, "タブ", {"3", "1"}, "3 tabs and 1 tab"},
        {AppLanguage::english, "ゼロ", {"01"}, "01 tabs"},
        {AppLanguage::english, "ゼロ", {"1.0"}, "1.0 tabs"},
        {AppLanguage::english, "続き", {"1"}, "1 more tab, 1 unavailable window"},
        {AppLanguage::english, "秒", {"1"}, "1 second, 1 change, 1 window"},
        {AppLanguage::english, "秒", {"2"}, "2 seconds, 2 changes, 2 windows"},
        {AppLanguage::english, "タブ", {"2"}, "2 tabs and %2$@ tabs"},
        {AppLanguage::english, "タブ", {"%2$@", "x"}, "%2$@ tabs and x tabs"},
        {AppLanguage::english, "素", {}, "100%% done"},
        {AppLanguage::english, "割合", {"disk"}, "100% of disk"},
        {AppLanguage::english, "数", {}, "数"},
        {AppLanguage::english, "無い %1$@", {"鍵"}, "無い 鍵"},
        {AppLanguage::japanese, "タブ", {"1"}, "1 タブ"},
        {AppLanguage::japanese, "割合", {"x"}, "割合"},
    };
    // One Localizer serves all rows, so select() must take effect on the very next text() call.
    Localizer l10n = localizer();
    for (const Case& c : cases) {
        l10n.select(c.language);
        EXPECT_EQ(l10n.text(c.key, c.arguments), c.expected) << c.key.toStdString();
    }
}

TEST_F(L10nTest, ModifierSymbolsShowAsTheKeyboardNamesTheKeysInEitherLanguage)
{
    const QString key = "もう一度 ⌘Q を押すと終了します。%1$@";
    // Written before the Localizer is built below, like the fixture's tables. Japanese gets no
    // entry, so there the key itself is the text.
    writeTable(english(), "presentation.json", R"({"もう一度 ⌘Q を押すと終了します。%1$@": "Press ⌘Q again to quit.%1$@"})");
    platform::sim::SimTapHost keyboard;
    keyboard.setModifierNames({{platform::ModifierFlag::command, "Super"}});
    platform::TapHost::install(&keyboard);
    // The keyboard is a local object, so its pointer must be taken out before it is destroyed. The
    // guard is declared after it and therefore runs first, also when the test returns early.
    const auto uninstall = qScopeGuard([] { platform::TapHost::install(nullptr); });
    Localizer l10n = localizer();
    l10n.select(AppLanguage::english);
    // What the arguments carry is not a text of ours and stays.
    EXPECT_EQ(l10n.text(key, {" ⌘"}), "Press Super+Q again to quit. ⌘");
    l10n.select(AppLanguage::japanese);
    // The symbol is replaced in a key shown for lack of an entry as well: ⌘Q becomes Super+Q.
    EXPECT_EQ(l10n.text(key, {""}), "もう一度 Super+Q を押すと終了します。");
}

TEST_F(L10nTest, FormatterTakesOnlyNumberedTextPlaceholders)
{
    struct Case {
        QString text;
        QStringList arguments;
        QString expected;
    };
    // Numbering starts at 1, so %0$@ stays as text, and so does a number beyond the argument list.
    // 4294967297 is 2^32 + 1: cut to 32 bits it would become 1 and wrongly print "a". In
    // "%1$@%%%1$@" the middle %% is consumed as a pair, which leaves the second placeholder whole
    // and gives "a%a". A lone or unfinished % at the end is kept.
    const Case cases[] = {
        {"%2$@ before %1$@", {"a", "b"}, "b before a"},
        {"%@ %d %s %1$d %0$@ %1$", {"a"}, "%@ %d %s %1$d %0$@ %1$"},
        {"%99999$@ %4294967297$@ %3$@", {"a"}, "%99999$@ %4294967297$@ %3$@"},
        {"%1$@%%%1$@", {"a"}, "a%a"},
        {"end %", {"a"}, "end %"},
        {"end %1$", {"a"}, "end %1$"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L10n::format(c.text, c.arguments), c.expected) << c.text.toStdString();
}

TEST_F(L10nTest, MissingLanguageFolderShowsTheKeyStillFormatted)
{
    // Only the English folder goes. The Japanese table still has タブ, yet the English lookup must
    // show the key and not "1 タブ".
    QDir(english()).removeRecursively();
    Localizer l10n = localizer({"en-US"});
    EXPECT_EQ(l10n.text("タブ", {"1"}), "タブ");
    EXPECT_EQ(l10n.text("%1$@ 個", {"3"}), "3 個");
    // Without any resource folder the key is shown too.
    EXPECT_EQ(Localizer(std::nullopt, {"ja"}).text("タブ", {}), "タブ");
}

TEST_F(L10nTest, TableThatIsNotAnObjectIsSkippedWithAnError)
{
    // The closing bracket is left out, so parsing fails. The valid windows.json beside it must
    // still be loaded.
    writeTable(japanese(), "broken.json", "[\"not\", \"a table\"");
    Localizer l10n = localizer({"ja"});
    EXPECT_EQ(l10n.text("続き", {"4"}), "4 件");
    // Stops here unless there is exactly one event, because first() below needs a list that is not
    // empty.
    ASSERT_EQ(Log::recent().size(), 1);
    EXPECT_EQ(Log::recent().first().level, Log::Level::error);
    EXPECT_TRUE(Log::recent().first().message.contains("broken.json"));
}

TEST_F(L10nTest, PreferredLanguagesComeFromTheLocaleEnvironment)
{
    struct Case {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        QStringList expected;
    };
    // LANGUAGE comes first as a colon-separated list, followed by the first variable set among
    // LC_ALL, LC_MESSAGES and LANG. In the second row LC_ALL wins with "C.UTF-8", which names no
    // language, so the result is empty although the other two say Japanese. Encoding and modifier
    // are cut off: "en_GB.UTF-8@euro" becomes en-GB. The last row names en-US twice and lists it
    // once.
    const Case cases[] = {
        {"ja_JP.UTF-8:en", nullptr, nullptr, "C", {"ja-JP", "en"}},
        {nullptr, "C.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", {}},
        {nullptr, nullptr, "en_GB.UTF-8@euro", "ja_JP", {"en-GB"}},
        {"", nullptr, nullptr, "POSIX", {}},
        {"fr:ja", nullptr, nullptr, "ja_JP.eucJP", {"fr", "ja", "ja-JP"}},
        {"en_US", "en_US.UTF-8", nullptr, nullptr, {"en-US"}},
    };
    for (const Case& c : cases) {
        // Sets or clears all four variables, so the values of the machine running the test cannot
        // leak in. The object lives for one row and restores them before the next.
        ScopedEnvironment environment{
            {"LANGUAGE", c.language}, {"LC_ALL", c.all}, {"LC_MESSAGES", c.messages}, {"LANG", c.lang}};
        EXPECT_EQ(L10n::preferredLanguages(), c.expected) << (c.language ? c.language : "-");
    }
}

TEST_F(L10nTest, LanguageChoicesHaveTheirRawValuesAndTitles)
{
    for (AppLanguage language : AppLanguages::allCases)
        EXPECT_EQ(AppLanguages::fromRawValue(AppLanguages::rawValue(language)), language);
    // Raw values are codes such as "en"; the visible title is not accepted in their place.
    EXPECT_EQ(AppLanguages::fromRawValue("English"), std::nullopt);
    EXPECT_EQ(AppLanguages::title(AppLanguage::japanese), "日本語");
    // Only the title of the system choice follows the selected language. Japanese and English are
    // titled in their own language, so users find theirs whatever is selected.
    settings().setString(Localizer::preferenceKey, "en");
    EXPECT_EQ(AppLanguages::title(AppLanguage::system), "Match System");
    EXPECT_EQ(AppLanguages::title(AppLanguage::japanese), "日本語");
    settings().setString(Localizer::preferenceKey, "ja");
    EXPECT_EQ(AppLanguages::title(AppLanguage::system), "システム設定に合わせる");
    EXPECT_EQ(AppLanguages::title(AppLanguage::english), "English");
}

TEST_F(L10nTest, ShippedTablesOfBothLanguagesHaveTheSameKeys)
{
    const auto folder = L10n::resourceFolder();
    // Must stop the test here, since the optional is dereferenced just below.
    ASSERT_TRUE(folder);
    const QDir ja(QDir(*folder).filePath("ja.lproj"));
    const QDir en(QDir(*folder).filePath("en.lproj"));
    // Both listings are sorted by name, so they differ only if a file is missing on one side.
    QStringList files = ja.entryList({"*.json"}, QDir::Files, QDir::Name);
    EXPECT_EQ(files, en.entryList({"*.json"}, QDir::Files, QDir::Name));
    for (const QString& file : files) {
        const QStringList keys = keysOf(ja.filePath(file));
        // Two unreadable files would both give empty key lists and pass the comparison below; this
        // check catches that.
        EXPECT_FALSE(keys.isEmpty()) << file.toStdString() << " is empty or not a JSON object";
        EXPECT_EQ(keys, keysOf(en.filePath(file))) << file.toStdString();
    }
}
