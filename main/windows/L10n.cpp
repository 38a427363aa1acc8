/*
 * Loads the Japanese and English string tables once, then turns a key and its arguments into
 * display text. Each lookup resolves the stored choice against the preferred languages, takes the
 * entry from that language's table or else the key itself, rewrites modifier symbols and fills the
 * placeholders. English plurals are cut to the singular before filling, because the rules match
 * the placeholder and not the number. The shared instance reads the resource folder and the locale
 * variables on first use only, so later changes to them go unseen, while a changed setting takes
 * effect at the next lookup.
 */
#include "windows/L10n.h"

#include "platform/settings/Settings.h"
#include "windows/KeyNotation.h"
#include "windows/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString systemTitleKey = QStringLiteral("システム設定に合わせる");
const QString japaneseTitle = QStringLiteral("日本語");
const QString englishTitle = QStringLiteral("English");
const QString japaneseFolder = QStringLiteral("ja.lproj");
const QString englishFolder = QStringLiteral("en.lproj");
const QString installedResourcesFolder = QStringLiteral("resources");

// Countable words written in the plural right after a count placeholder in the
// English table; a count of exactly "1" takes the word without its last letter.
const QStringList pluralWords{QStringLiteral("tabs"), QStringLiteral("windows"), QStringLiteral("changes"),
                              QStringLiteral("seconds")};
// Phrases with a word between count and noun, which the plain word rule cannot match. They start
// at "$@" because singular() puts "%" and the argument number in front.
const QList<std::pair<QString, QString>> pluralPhrases{
    {QStringLiteral("$@ more tabs"), QStringLiteral("$@ more tab")},
    {QStringLiteral("$@ unavailable windows"), QStringLiteral("$@ unavailable window")},
};

// Environment variables naming the locale of messages, strongest first.
const std::array<const char*, 3> localeVariables{"LC_ALL", "LC_MESSAGES", "LANG"};
const QStringList nonLanguageLocales{QStringLiteral("C"), QStringLiteral("POSIX")};

// Placeholder numbers beyond this many digits cannot name an argument.
constexpr int maxPlaceholderDigits = 4;

// Merges every .json table of one language folder; absent when the folder is missing.
std::optional<QHash<QString, QString>> loadTables(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return std::nullopt;
    QHash<QString, QString> table;
    // Sorted by name, so that when two tables define the same key the later file wins on every
    // run.
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        // Text that fails to parse gives a null document, which is no object either, so broken
        // JSON is logged and skipped here too.
        if (!document.isObject()) {
            Log::error(Log::Category::app, QStringLiteral("String table %1 is not a JSON object").arg(file.fileName()));
            continue;
        }
        const QJsonObject object = document.object();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (it.value().isString())
                table.insert(it.key(), it.value().toString());
    }
    return table;
}

// With "1" as the first argument, "%1$@ tabs" becomes "%1$@ tab". Only the exact text "1" counts,
// so "0" and "01" keep the plural. The "$" after the number keeps argument 1 from matching
// "%11$@".
QString singular(QString text, const QStringList& arguments)
{
    for (int n = 1; n <= arguments.size(); ++n) {
        if (arguments[n - 1] != QStringLiteral("1"))
            continue;
        const QString prefix = QStringLiteral("%") + QString::number(n);
        for (const QString& word : pluralWords)
            text.replace(prefix + QStringLiteral("$@ ") + word, prefix + QStringLiteral("$@ ") + word.chopped(1));
        for (const auto& [plural, single] : pluralPhrases)
            text.replace(prefix + plural, prefix + single);
    }
    return text;
}

// "ja_JP.UTF-8@euro" → "ja-JP"; absent for "C", "POSIX" and empty texts.
std::optional<QString> languageIdentifier(QString locale)
{
    locale = locale.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('.'), 0, 0).trimmed();
    // Tested after the suffixes are cut, so "C.UTF-8" is dropped just as "C" is.
    if (locale.isEmpty() || nonLanguageLocales.contains(locale))
        return std::nullopt;
    return locale.replace(QLatin1Char('_'), QLatin1Char('-'));
}

} // namespace

namespace AppLanguages {

// These texts are what the settings store, so changing one would make choices already saved
// unreadable to fromRawValue().
QString rawValue(AppLanguage language)
{
    switch (language) {
    case AppLanguage::system: return QStringLiteral("system");
    case AppLanguage::japanese: return QStringLiteral("ja");
    case AppLanguage::english: return QStringLiteral("en");
    }
    return {};
}

std::optional<AppLanguage> fromRawValue(const QString& raw)
{
    for (AppLanguage language : allCases)
        if (rawValue(language) == raw)
            return language;
    return std::nullopt;
}

QString title(AppLanguage language)
{
    switch (language) {
    case AppLanguage::system: return L10n::text(systemTitleKey);
    case AppLanguage::japanese: return japaneseTitle;
    case AppLanguage::english: return englishTitle;
    }
    return {};
}

// The first supported language in order of preference wins: "fr-FR", "ja-JP", "en" gives Japanese.
// Only the part before the first hyphen is compared, and English is the result when nothing
// matches.
AppLanguage resolve(AppLanguage choice, const QStringList& preferred)
{
    if (choice != AppLanguage::system)
        return choice;
    for (const QString& identifier : preferred) {
        const QStringList parts =
            identifier.toLower().replace(QLatin1Char('_'), QLatin1Char('-')).split(QLatin1Char('-'), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        if (parts.first() == QStringLiteral("ja"))
            return AppLanguage::japanese;
        if (parts.first() == QStringLiteral("en"))
            return AppLanguage::english;
    }
    return AppLanguage::english;
}

} // namespace AppLanguages

Localizer::Localizer(std::optional<QString> resources, QStringList preferred) : preferred_(std::move(preferred))
{
    if (!resources)
        return;
    const std::pair<AppLanguage, QString> folders[] = {{AppLanguage::japanese, japaneseFolder},
                                                       {AppLanguage::english, englishFolder}};
    // A language without a folder gets no entry at all, which text() handles by showing the key.
    for (const auto& [language, folder] : folders)
        if (auto table = loadTables(QDir(*resources).filePath(folder)))
            tables_.emplace(language, std::move(*table));
}

AppLanguage Localizer::selection() const
{
    if (!platform::Settings::isInstalled())
        return AppLanguage::system;
    const auto stored = platform::Settings::shared().stringValue(preferenceKey);
    // A stored text that names no language counts as following the system.
    return stored ? AppLanguages::fromRawValue(*stored).value_or(AppLanguage::system) : AppLanguage::system;
}

AppLanguage Localizer::language() const { return AppLanguages::resolve(selection(), preferred_); }

void Localizer::select(AppLanguage language)
{
    platform::Settings::shared().setString(preferenceKey, AppLanguages::rawValue(language));
}

QString Localizer::text(const QString& key, const QStringList& arguments) const
{
    const AppLanguage effective = language();
    const auto table = tables_.find(effective);
    // Symbols are rewritten before the arguments go in, so a modifier symbol inside an argument
    // stays as the caller wrote it.
    const QString text = KeyNotation::shown(table == tables_.end() ? key : table->second.value(key, key));
    // format() is skipped here, so "%%" in a text used without arguments stays doubled.
    if (arguments.isEmpty())
        return text;
    return L10n::format(effective == AppLanguage::english ? singular(text, arguments) : text, arguments);
}

namespace L10n {

Localizer& shared()
{
    // The application object must exist before the first call for the installed folder to be
    // considered, since the result of resourceFolder() is kept from then on.
    static Localizer instance(resourceFolder(), preferredLanguages());
    return instance;
}

QString format(const QString& text, const QStringList& arguments)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    // Inserted arguments are not scanned again, so an argument containing "%2$@" appears
    // literally.
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != QLatin1Char('%')) {
            result += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('%')) {
            result += QLatin1Char('%');
            i += 2;
            continue;
        }
        qsizetype end = i + 1;
        // Stops after four digits, which keeps toInt() in range; a fifth digit then fails the test
        // for "$" and the whole form stays as text.
        while (end < text.size() && end - i <= maxPlaceholderDigits && text[end] >= QLatin1Char('0')
               && text[end] <= QLatin1Char('9'))
            ++end;
        const qsizetype digits = end - i - 1;
        const bool placeholder = digits > 0 && end + 1 < text.size()
                                 && text[end] == QLatin1Char('$') && text[end + 1] == QLatin1Char('@');
        const int n = placeholder ? text.mid(i + 1, digits).toInt() : 0;
        // For "%1$@" at i = 0, end is 2 and digits is 1, so reading resumes at 4. "%0$@" and
        // numbers beyond the list fail this test.
        if (n >= 1 && n <= arguments.size()) {
            result += arguments[n - 1];
            i = end + 2;
        } else {
            // Only the percent sign is copied; the characters after it are then read as ordinary
            // text.
            result += c;
            ++i;
        }
    }
    return result;
}

std::optional<QString> resourceFolder()
{
    if (QCoreApplication::instance()) {
        const QString installed = QDir(QCoreApplication::applicationDirPath()).filePath(installedResourcesFolder);
        if (QDir(installed).exists())
            return installed;
    }
    // The fallback path is fixed at compile time by a macro.
    const QString source = QStringLiteral(PAVRELLE_RESOURCES);
    if (QDir(source).exists())
        return source;
    return std::nullopt;
}

QStringList preferredLanguages()
{
    QStringList candidates = qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Only the strongest variable that is set counts, even if it yields no language: with
    // LC_ALL=C, LANG is not consulted.
    for (const char* variable : localeVariables) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty()) {
            candidates << value;
            break;
        }
    }
    QStringList preferred;
    // Duplicates are judged after conversion: LANGUAGE "ja_JP:en" with LANG "ja_JP.UTF-8" gives
    // "ja-JP", "en".
    for (const QString& candidate : candidates)
        if (auto identifier = languageIdentifier(candidate); identifier && !preferred.contains(*identifier))
            preferred << *identifier;
    return preferred;
}

} // namespace L10n
