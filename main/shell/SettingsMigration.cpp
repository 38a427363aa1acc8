/*
 * Carries settings over from an older domain and picks the keep-open default for existing users.
 * Both steps set a marker key in the target settings and return early once it is true. The sources
 * are passed in as readers; `previousSettings` and `savedPavrelleKeys` have the matching
 * signatures.
 */
#include "shell/SettingsMigration.h"

#include "shell/SettingsDomain.h"

#include "platform/settings/SettingsStore.h"

#include <QFileInfo>

#include <array>

namespace SettingsMigration {

namespace {

// Keys of this program; anything else found in the older domain belongs to someone else.
constexpr std::array<QStringView, 2> ownKeyPrefixes{u"Pavrelle", u"PV"};
// Keys whose presence marks a user who already used the program.
constexpr QStringView userKeyPrefix = u"Pavrelle";

bool isOwnKey(const QString& key)
{
    for (QStringView prefix : ownKeyPrefixes)
        if (key.startsWith(prefix))
            return true;
    return false;
}

// The two marker keys share the prefix but are written by the steps themselves, so counting them
// would make every new user look like an existing one.
bool marksExistingUser(const QString& key)
{
    return key.startsWith(userKeyPrefix) && key != keepOpenCheckedKey && key != doneKey;
}

} // namespace

int run(platform::Settings& into, const std::optional<QString>& bundleID, const PreviousReader& previous)
{
    // Without a bundle ID, or when it equals the older domain, nothing is copied and the marker
    // stays unset.
    if (!bundleID || *bundleID == previousDomain || into.boolValue(doneKey).value_or(false))
        return 0;
    const QVariantMap settings = (previous ? previous() : std::nullopt).value_or(QVariantMap());
    int copied = 0;
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        if (!isOwnKey(it.key()) || into.value(it.key()))
            continue;
        into.setValue(it.key(), it.value());
        ++copied;
    }
    // Set even when the reader is absent or yields nothing, so the copy is not tried again.
    into.setBool(doneKey, true);
    return copied;
}

std::optional<QVariantMap> previousSettings()
{
    const QString path = SettingsDomain::filePath(previousDomain);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const platform::SettingsStore domain(path);
    if (!domain.loadProblem().isEmpty())
        return std::nullopt;
    QVariantMap settings;
    for (const QString& key : domain.storedKeys())
        settings.insert(key, *domain.value(key));
    if (settings.isEmpty())
        return std::nullopt;
    return settings;
}

bool keepOpenForExistingUsers(platform::Settings& in, const SavedKeysReader& savedKeys)
{
    if (in.boolValue(keepOpenCheckedKey).value_or(false))
        return false;
    // Written before the keys are read, so the decision is made once whatever its outcome.
    in.setBool(keepOpenCheckedKey, true);
    const QStringList keys = savedKeys ? savedKeys() : QStringList();
    for (const QString& key : keys) {
        if (!marksExistingUser(key))
            continue;
        // A stored choice wins, whether on or off.
        if (in.value(keepOpenKey))
            return false;
        in.setBool(keepOpenKey, true);
        return true;
    }
    return false;
}

QStringList savedPavrelleKeys() { return platform::Settings::shared().storedKeys(); }

} // namespace SettingsMigration
