/*
 * Works out where the program's folders are and keeps one set for the whole process.
 * fromEnvironment() reads the XDG variables with fallbacks below the home folder, and under() lays
 * out a fixed tree below a given root. shared() fills the set from the environment on first use,
 * unless install() has put one there before.
 */
#include "platform/folders/Folders.h"

#include <QDir>
#include <QFile>

#include <mutex>
#include <unistd.h>

namespace platform {

namespace {

QString environmentFolder(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // XDG asks relative paths to be ignored.
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? value : fallback;
}

// Without XDG_RUNTIME_DIR the base may be shared by several users, so the user id is part of the
// name: id 1000 gives pavrelle-1000.
QString privateTemporaryFolder()
{
    const QString base = environmentFolder("XDG_RUNTIME_DIR", QDir::tempPath());
    const QString folder = base + QStringLiteral("/pavrelle-") + QString::number(getuid());
    QDir().mkpath(folder);
    // mkpath() leaves the mode to the umask, so owner-only access is set as a second step, also on
    // a folder that already existed.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

std::mutex sharedMutex;
Folders* installed = nullptr;

} // namespace

// Creates the temporary folder only; the other paths are named here but not made.
Folders Folders::fromEnvironment()
{
    const QString home = QDir::homePath();
    Folders folders;
    folders.home = home;
    folders.applicationSupport = environmentFolder("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    folders.caches = environmentFolder("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    folders.configuration = environmentFolder("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    folders.temporary = privateTemporaryFolder();
    return folders;
}

Folders Folders::under(const QString& root)
{
    Folders folders;
    folders.home = root + QStringLiteral("/home");
    folders.applicationSupport = root + QStringLiteral("/data");
    folders.caches = root + QStringLiteral("/cache");
    folders.configuration = root + QStringLiteral("/config");
    folders.temporary = root + QStringLiteral("/tmp");
    for (const QString& folder : {folders.home, folders.applicationSupport, folders.caches, folders.configuration,
                                  folders.temporary})
        QDir().mkpath(folder);
    return folders;
}

const Folders& Folders::shared()
{
    std::lock_guard lock(sharedMutex);
    if (!installed)
        installed = new Folders(fromEnvironment());
    // The reference is used after the lock is gone, which works because an installed value is
    // neither changed nor freed.
    return *installed;
}

void Folders::install(const Folders& folders)
{
    std::lock_guard lock(sharedMutex);
    // The previous value stays alive: callers may still hold a reference to it.
    installed = new Folders(folders);
}

} // namespace platform
