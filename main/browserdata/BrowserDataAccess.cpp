#include "browserdata/BrowserDataAccess.h"

#include "browserdata/SupportedBrowsers.h"
#include "windows/L10n.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace {

const QString faviconsName = QStringLiteral("Favicons");
const QString defaultProfile = QStringLiteral("Default");
const QString profilePrefix = QStringLiteral("Profile ");
const QString guestProfile = QStringLiteral("Guest Profile");

bool isFolder(const QString& path)
{
    return QFileInfo(path).isDir();
}

} // namespace

BrowserDataAccess::BrowserDataAccess(platform::Settings& defaults, platform::Folders folders)
    : defaults_(defaults), folders_(std::move(folders))
{
}

BrowserDataAccess& BrowserDataAccess::shared()
{
    static std::mutex mutex;
    static BrowserDataAccess* instance = nullptr;
    static uint64_t madeFor = 0;
    std::lock_guard guard(mutex);
    // Made anew when another settings store was installed (each test installs its own);
    // the earlier one stays alive for callers that still hold it.
    if (!instance || madeFor != platform::Settings::installation()) {
        instance = new BrowserDataAccess(platform::Settings::shared(), platform::Folders::shared());
        madeFor = platform::Settings::installation();
    }
    return *instance;
}

QString BrowserDataAccess::root(const QString& folder)
{
    std::lock_guard guard(lock_);
    if (const auto known = roots_.constFind(folder); known != roots_.constEnd())
        return *known;
    const QString granted = grants().value(folder);
    // A granted folder that went away reads from the default one; the grant stays.
    if (granted.isEmpty() || !isFolder(granted))
        return defaultRoot(folder);
    roots_.insert(folder, granted);
    return granted;
}

QString BrowserDataAccess::defaultRoot(const QString& folder) const
{
    const QString configured = folders_.configuration + QLatin1Char('/') + folder;
    if (isFolder(configured))
        return configured;
    for (const QString& packaged : SupportedBrowsers::packagedFolders(folder)) {
        const QString path = folders_.home + QLatin1Char('/') + packaged;
        if (isFolder(path))
            return path;
    }
    return configured;
}

std::optional<BrowserDataAccess::GrantError> BrowserDataAccess::rememberSelection(const QString& chosen,
                                                                                  const QString& folder)
{
    std::error_code error;
    const std::optional<QStringList> names = listNames(chosen, error);
    if (!names)
        return GrantError{QStringLiteral("POSIX"), error.value(), QString::fromStdString(error.message())};
    const bool holdsProfiles =
        names->contains(faviconsName) || std::any_of(names->cbegin(), names->cend(), &isProfileName);
    if (!holdsProfiles)
        return GrantError{errorDomain, noBrowserDataCode,
                          L10n::text(noBrowserDataText, folders_.configuration + QLatin1Char('/') + folder)};
    QHash<QString, QString> stored = grants();
    stored.insert(folder, chosen);
    QVariantMap dictionary;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        dictionary.insert(it.key(), it.value());
    defaults_.setDictionary(key, dictionary);
    {
        std::lock_guard guard(lock_);
        roots_.insert(folder, chosen);
        errors_.remove(folder);
    }
    if (onChange)
        onChange();
    return std::nullopt;
}

void BrowserDataAccess::noteReadError(const QString& folder, std::error_code error)
{
    std::lock_guard guard(lock_);
    if (needsPermission(error))
        errors_.insert(folder);
    else
        errors_.remove(folder);
}

void BrowserDataAccess::noteReadable(const QString& folder)
{
    std::lock_guard guard(lock_);
    errors_.remove(folder);
}

bool BrowserDataAccess::needsPermission(std::error_code error)
{
    const bool posix = error.category() == std::generic_category() || error.category() == std::system_category();
    return posix && (error.value() == EACCES || error.value() == EPERM);
}

bool BrowserDataAccess::hasReadErrors() const
{
    std::lock_guard guard(lock_);
    return !errors_.isEmpty();
}

std::optional<QStringList> BrowserDataAccess::listNames(const QString& path, std::error_code& error)
{
    std::filesystem::directory_iterator entries(path.toStdString(), error);
    if (error)
        return std::nullopt;
    QStringList names;
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error))
        names.append(QString::fromStdString(entries->path().filename().string()));
    if (error)
        return std::nullopt;
    return names;
}

bool BrowserDataAccess::isProfileName(const QString& name)
{
    return name == defaultProfile || name.startsWith(profilePrefix) || name == guestProfile;
}

QHash<QString, QString> BrowserDataAccess::grants() const
{
    // Anything but a dictionary of folder paths reads as no grants at all.
    const std::optional<QVariantMap> stored = defaults_.dictionaryValue(key);
    if (!stored)
        return {};
    QHash<QString, QString> paths;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return {};
        paths.insert(it.key(), it.value().toString());
    }
    return paths;
}
