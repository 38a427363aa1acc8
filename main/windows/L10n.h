#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>

// The language of the interface: follow the system, or a fixed choice.
enum class AppLanguage { system, japanese, english };

namespace AppLanguages {
constexpr std::array<AppLanguage, 3> allCases{AppLanguage::system, AppLanguage::japanese, AppLanguage::english};
QString rawValue(AppLanguage language);
std::optional<AppLanguage> fromRawValue(const QString& raw);
// The name shown where the choice is offered.
QString title(AppLanguage language);
// The effective language of a choice: never `system`.
AppLanguage resolve(AppLanguage choice, const QStringList& preferred);
} // namespace AppLanguages

// Looks fixed interface texts up, by their Japanese key, in the chosen language's
// string table and fills in positional arguments ("%1$@", "%2$@", ...). The choice
// is read from the installed settings on every use. Modifier keys named in a text by
// their symbols are shown as the keyboard calls them (KeyNotation).
class Localizer {
public:
    static inline const QString preferenceKey = QStringLiteral("PavrelleLanguage");

    // `resources` holds "ja.lproj" and "en.lproj", each with any number of flat JSON
    // tables; a language whose folder is missing shows the keys themselves.
    Localizer(std::optional<QString> resources, QStringList preferred);

    AppLanguage selection() const;
    AppLanguage language() const;
    void select(AppLanguage language);
    QString text(const QString& key, const QStringList& arguments) const;

private:
    QStringList preferred_;
    std::map<AppLanguage, QHash<QString, QString>> tables_;
};

namespace L10n {

// The one localizer, made on first use from the program's resource folder and the
// system's preferred languages.
Localizer& shared();

inline QString text(const QString& key, const QStringList& arguments = {}) { return shared().text(key, arguments); }

template <class... Args>
QString text(const QString& key, const QString& first, const Args&... rest)
{
    return shared().text(key, QStringList{first, QString(rest)...});
}

// Fills "%N$@" with the Nth argument in one pass ("%%" becomes "%"); placeholders
// without an argument and every other "%" form stay as they are.
QString format(const QString& text, const QStringList& arguments);

// The folder with the string tables: a copy installed next to the executable,
// else the source tree's; absent when neither exists.
std::optional<QString> resourceFolder();

// The system's preferred languages from LANGUAGE, then LC_ALL, LC_MESSAGES or LANG,
// as language identifiers ("ja-JP").
QStringList preferredLanguages();

} // namespace L10n
