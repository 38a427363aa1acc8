/*
 * Passes log lines to the platform's system log when one is installed and keeps notices and errors
 * in a bounded list in memory. Notices and errors go through record(), which writes to the system
 * first and then appends under the lock; debug lines go to the system alone. count() tallies a
 * message and chooses between the two paths. The list and the counters share one State behind one
 * mutex, and readers get copies made under the lock.
 */
#include "windows/Log.h"

#include "platform/dispatch/Dispatcher.h"

#include <QDateTime>

#include <mutex>

namespace Log {

namespace {

constexpr int countedLogInterval = 50;
const QString applicationIdentifier = QStringLiteral("io.pavrelle.Pavrelle");

struct State {
    std::mutex lock;
    QList<Event> events;
    QHash<QString, int> counters;
};

State& state()
{
    static State instance;
    return instance;
}

double now()
{
    // With a dispatcher the time comes from the same clock that RecencyStore reads; without one,
    // Qt's milliseconds are divided to give seconds, 1500 becoming 1.5.
    if (platform::Dispatcher::isInstalled())
        return platform::Dispatcher::shared().clock().wall();
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

void writeToSystem(Category category, Level level, const QString& message)
{
    if (!platform::SystemLog::isInstalled())
        return;
    auto& log = platform::SystemLog::shared();
    if (log.isEnabled(level))
        log.write(subsystem(), rawValue(category), level, message);
}

void record(Category category, Level level, const QString& message)
{
    writeToSystem(category, level, message);
    State& s = state();
    std::lock_guard guard(s.lock);
    s.events.append(Event{now(), category, level, message});
    // Drops from the front, so the oldest go: at 201 events one is removed and 200 remain.
    if (s.events.size() > capacity)
        s.events.remove(0, s.events.size() - capacity);
}

} // namespace

QString rawValue(Category category)
{
    switch (category) {
    case Category::app: return QStringLiteral("app");
    case Category::tap: return QStringLiteral("tap");
    case Category::windows: return QStringLiteral("windows");
    case Category::browser: return QStringLiteral("browser");
    case Category::favicon: return QStringLiteral("favicon");
    case Category::navigation: return QStringLiteral("navigation");
    case Category::spaces: return QStringLiteral("spaces");
    }
    return {};
}

std::optional<Category> categoryFromRawValue(const QString& raw)
{
    for (Category category : allCategories)
        if (rawValue(category) == raw)
            return category;
    return std::nullopt;
}

QString subsystem() { return applicationIdentifier; }

void notice(Category category, const QString& message) { record(category, Level::notice, message); }

void error(Category category, const QString& message) { record(category, Level::error, message); }

void debug(Category category, const QString& message) { writeToSystem(category, Level::debug, message); }

void count(Category category, const QString& message)
{
    int n = 0;
    {
        // The inner block ends the lock before record() is called, since record() takes the same
        // non-recursive mutex and would deadlock.
        State& s = state();
        std::lock_guard guard(s.lock);
        n = ++s.counters[message];
    }
    // Occurrences 1, 50 and 100 become notices with the count appended; 2 to 49 go out as debug
    // lines and stay out of the event list.
    if (n == 1 || n % countedLogInterval == 0)
        record(category, Level::notice, message + QStringLiteral(" (") + QString::number(n) + QStringLiteral("\u00D7)"));
    else
        debug(category, message);
}

QList<Event> recent()
{
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.events;
}

QHash<QString, int> counts()
{
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.counters;
}

void resetForTesting()
{
    State& s = state();
    std::lock_guard guard(s.lock);
    s.events.clear();
    s.counters.clear();
}

} // namespace Log
