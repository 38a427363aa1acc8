/*
 * Turns a list of windows into a list of applications by grouping the windows by process. Each
 * process is identified once, from its desktop file or else from its window class or command name,
 * and the result is cached by process number. The mutex guards that cache. Every call to
 * applications also trims the cache to the processes in the list it was given, so the list should
 * be complete.
 */
#include "platform/x11/ApplicationDirectory.h"

#include "platform/x11/ApplicationIdentity.h"
#include "platform/x11/ProcessInfo.h"

#include <QSet>

namespace platform::x11 {

namespace {
const QByteArray kLaunchedDesktopFile = QByteArrayLiteral("GIO_LAUNCHED_DESKTOP_FILE");
}

// Must be called with mutex_ held, as iconName and applications do; locking again here would
// deadlock. The window matters only on the first call for a process, since later calls return the
// cached result, even one with empty fields.
ApplicationDirectory::Identity ApplicationDirectory::identity(pid_t pid, const ClientInfo& window)
{
    if (auto it = known_.constFind(pid); it != known_.constEnd())
        return *it;
    Identity id;
    const auto entry = this->entry(pid, window);
    // Without a desktop file, a window of instance "slack" and class "Slack" gets the identifier
    // "com.tinyspeck.slackmacgap" from the instance and the name "Slack" from the class.
    const QString fallback = window.wmClass ? window.wmClass->instance : ProcessInfo::commandName(pid).value_or(QString());
    id.bundleIdentifier = ApplicationIdentity::bundleIdentifier(entry ? entry->id : fallback);
    if (entry && !entry->name.isEmpty())
        id.name = entry->name;
    else
        id.name = window.wmClass ? window.wmClass->className : fallback;
    if (entry)
        id.icon = entry->icon;
    id.launchDate = ProcessInfo::launchTime(pid);
    known_.insert(pid, id);
    return id;
}

std::optional<DesktopEntry> ApplicationDirectory::entry(pid_t pid, const ClientInfo& window) const
{
    return files_.find(ProcessInfo::environment(pid, kLaunchedDesktopFile), window.wmClass);
}

QString ApplicationDirectory::iconName(pid_t pid, const ClientInfo& window)
{
    std::lock_guard lock(mutex_);
    return identity(pid, window).icon;
}

std::optional<QString> ApplicationDirectory::installedName(const QString& bundleID) const
{
    for (const DesktopEntry& entry : files_.entries()) {
        // Compares translated ids, because several desktop files can stand for one identifier,
        // such as "google-chrome" and "google-chrome-stable".
        if (ApplicationIdentity::bundleIdentifier(entry.id) == bundleID)
            return entry.name.isEmpty() ? entry.id : entry.name;
    }
    return std::nullopt;
}

QList<RunningApplication> ApplicationDirectory::applications(const QList<ClientInfo>& clients)
{
    std::lock_guard lock(mutex_);
    QList<RunningApplication> result;
    // Holds positions in result, not pointers, because appending can move the elements.
    QHash<pid_t, qsizetype> index;
    for (const ClientInfo& client : clients) {
        if (!client.exists || !client.pid)
            continue;
        const pid_t pid = *client.pid;
        auto it = index.constFind(pid);
        if (it == index.constEnd()) {
            const Identity id = identity(pid, client);
            RunningApplication app;
            app.pid = pid;
            app.localizedName = id.name.isEmpty() ? std::nullopt : std::optional(id.name);
            app.bundleIdentifier = id.bundleIdentifier.isEmpty() ? std::nullopt : std::optional(id.bundleIdentifier);
            app.launchDate = id.launchDate;
            // Hidden starts true and regular false so that the windows can settle them below: one
            // visible window makes the application not hidden, and one standard window shown in
            // the taskbar makes it regular.
            app.hidden = true;
            app.regular = false;
            it = index.insert(pid, result.size());
            result.append(app);
        }
        RunningApplication& app = result[*it];
        app.hidden &= client.state.hidden;
        app.regular |= client.isStandard() && !client.state.skipTaskbar;
    }
    // Forget processes that are gone, so a reused number is looked up afresh.
    for (auto it = known_.begin(); it != known_.end();)
        it = index.contains(it.key()) ? std::next(it) : known_.erase(it);
    return result;
}

} // namespace platform::x11
