/*
 * Decides which folder each browser's data is read from and keeps the folders the user has
 * granted. A choice made in the panel is checked for profile data, written to the settings, cached
 * in memory and then announced through onChange. Lookups use the cached grant first, then the
 * stored one, then the default folder. Readers report back whether a folder could be read, and
 * permission failures are remembered per folder until a later report or a new grant clears them.
 * One lock guards the cached roots and the error set.
 */
#include "browserdata/BrowserDataAccess.h"

#include "browserdata/SupportedBrowsers.h"
#include "platform/application/Alerts.h"
#include "platform/workspace/Workspace.h"
#include "windows/L10n.h"
#include "windows/Log.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <tuple>

namespace {

const QString faviconsName = QStringLiteral("Favicons");
const QString defaultProfile = QStringLiteral("Default");
const QString profilePrefix = QStringLiteral("Profile ");
const QString guestProfile = QStringLiteral("Guest Profile");
const QString grantedNotice = QStringLiteral("folder access granted for %1");
const QString notSavedError = QStringLiteral("folder access not saved for %1: %2 %3");

// The folder panel's texts, for a grant confirmed as offered and for a folder looked for.
struct PanelTexts {
    QString title;
    QString message;
    QString prompt;
};
const PanelTexts confirmingTexts{
    QStringLiteral("%1$@のサイトアイコンを有効にする"),
    QStringLiteral("表示中の%1$@のフォルダのまま「許可する」を押してください。サイトアイコン表示のため、閲覧履歴とアイコンキャッシュを読み取り専用で参照します。選択は保存され、外部送信は行いません。"),
    QStringLiteral("許可する"),
};
const PanelTexts choosingTexts{
    QStringLiteral("%1$@のデータフォルダを変更"),
    QStringLiteral("%1$@のデータフォルダ、またはDefault／Profileフォルダを選択してください。閲覧履歴とアイコンキャッシュを読み取り専用で参照し、外部送信は行いません。"),
    QStringLiteral("このフォルダを使用"),
};

// False for a missing path as well as for a plain file, so callers need no separate check that the
// path exists.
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
    // Held over both the check and the creation, so two threads cannot each make an instance for
    // the same installation.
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
    // Only a grant is cached. A default folder is worked out on each call, so one that appears
    // later is picked up.
    roots_.insert(folder, granted);
    return granted;
}

QString BrowserDataAccess::defaultRoot(const QString& folder) const
{
    const QString configured = folders_.configuration + QLatin1Char('/') + folder;
    if (isFolder(configured))
        return configured;
    // The first packaged folder that exists wins, so the order of this list is an order of
    // preference.
    for (const QString& packaged : SupportedBrowsers::packagedFolders(folder)) {
        const QString path = folders_.home + QLatin1Char('/') + packaged;
        if (isFolder(path))
            return path;
    }
    return configured;
}

// Returns nullopt when the folder was kept. Both error returns come before anything is written, so
// a refused choice leaves the earlier grant in force.
std::optional<BrowserDataAccess::GrantError> BrowserDataAccess::rememberSelection(const QString& chosen,
                                                                                  const QString& folder)
{
    std::error_code error;
    const std::optional<QStringList> names = listNames(chosen, error);
    if (!names)
        return GrantError{QStringLiteral("POSIX"), error.value(), QString::fromStdString(error.message())};
    // Either sign is enough: a single profile folder holds "Favicons" itself, while a data folder
    // holds names such as "Default" or "Profile 1". The path is kept as chosen in both cases.
    const bool holdsProfiles =
        names->contains(faviconsName) || std::any_of(names->cbegin(), names->cend(), &isProfileName);
    if (!holdsProfiles)
        return GrantError{errorDomain, noBrowserDataCode,
                          L10n::text(noBrowserDataText, folders_.configuration + QLatin1Char('/') + folder)};
    // The settings hold all grants as one dictionary, so the others are read first and written
    // back with the new one. Writing this entry alone would drop them.
    QHash<QString, QString> stored = grants();
    stored.insert(folder, chosen);
    QVariantMap dictionary;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        dictionary.insert(it.key(), it.value());
    defaults_.setDictionary(key, dictionary);
    {
        // The lock ends with this block, before onChange runs. The mutex is not recursive, so a
        // callback that called root() would otherwise deadlock.
        std::lock_guard guard(lock_);
        roots_.insert(folder, chosen);
        errors_.remove(folder);
    }
    if (onChange)
        onChange();
    return std::nullopt;
}

QList<BrowserDataAccess::Browser> BrowserDataAccess::installedBrowsers()
{
    QList<Browser> installed;
    const QHash<QString, QString>& browsers = SupportedBrowsers::browsers();
    for (auto it = browsers.cbegin(); it != browsers.cend(); ++it) {
        if (const std::optional<QString> name = platform::Workspace::shared().installedApplicationName(it.key()))
            installed.append(Browser{it.key(), it.value(), *name});
    }
    // Equal names keep one order from run to run.
    std::sort(installed.begin(), installed.end(), [](const Browser& a, const Browser& b) {
        // Bundle identifiers are unique keys of the hash, so this comparison never ties and the
        // hash's unspecified order cannot show through.
        return std::tie(a.name, a.bundleID) < std::tie(b.name, b.bundleID);
    });
    return installed;
}

// The panel opens on root(), so an existing grant is offered before the default folder. That call
// takes the lock, so a caller must not hold it already.
platform::FolderPanel BrowserDataAccess::makePanel(const QString& folder, const QString& browserName, bool automatic)
{
    const PanelTexts& texts = automatic ? confirmingTexts : choosingTexts;
    return platform::FolderPanel{L10n::text(texts.title, browserName), L10n::text(texts.message, browserName),
                                 L10n::text(texts.prompt), root(folder)};
}

void BrowserDataAccess::chooseFolder(const QString& folder, const QString& browserName, bool automatic)
{
    const std::optional<QString> chosen = platform::FolderPanels::shared().runModal(makePanel(folder, browserName, automatic));
    // A panel closed without a choice changes nothing and shows no alert.
    if (!chosen)
        return;
    const std::optional<GrantError> error = rememberSelection(*chosen, folder);
    if (!error) {
        Log::notice(Log::Category::favicon, grantedNotice.arg(folder));
        return;
    }
    // The first arg() fills %1 and %2 in one pass and the second fills %3, so a listing that fails
    // with code 13 ends in "POSIX 13". The description goes to the user in the alert instead.
    Log::error(Log::Category::favicon, notSavedError.arg(folder, error->domain).arg(error->code));
    platform::Alert alert;
    alert.message = L10n::text(notGrantedText);
    alert.informativeText = error->description;
    platform::Alerts::shared().runModal(alert);
}

// An error of another kind clears the folder's mark, because the set holds only folders whose
// latest report was a permission failure.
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
    // The number is compared only within these two categories, since the same value means
    // something else in another one. File system calls report in the system category, and the
    // database reader uses the generic one.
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
    // A failed increment turns the iterator into the end iterator, so the loop simply stops. The
    // check after it keeps a partial list from passing as a whole one. An empty folder gives an
    // empty list, not nullopt.
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error))
        names.append(QString::fromStdString(entries->path().filename().string()));
    if (error)
        return std::nullopt;
    return names;
}

bool BrowserDataAccess::isProfileName(const QString& name)
{
    // The prefix ends in a space and case counts, so "Profile 2" matches but "Profiles" and
    // "profile 2" do not.
    return name == defaultProfile || name.startsWith(profilePrefix) || name == guestProfile;
}

// Reads only the settings and touches no guarded member, so root() can call it with the lock held
// and rememberSelection() without it.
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
