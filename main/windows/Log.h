#pragma once

#include "platform/log/SystemLog.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// The one logging facility: short English lines by category to the system log;
// notices and errors also kept in a ring of the latest events for diagnostics.
namespace Log {

enum class Category { app, tap, windows, browser, favicon, navigation, spaces };

constexpr std::array<Category, 7> allCategories{Category::app,     Category::tap,        Category::windows,
                                                Category::browser, Category::favicon,    Category::navigation,
                                                Category::spaces};

QString rawValue(Category category);
std::optional<Category> categoryFromRawValue(const QString& raw);

using Level = platform::LogLevel;

struct Event {
    double date; // seconds since 1970
    Category category;
    Level level;
    QString message;
};

constexpr int capacity = 200;

void notice(Category category, const QString& message);
void error(Category category, const QString& message);
void debug(Category category, const QString& message);
// Counts the message; logs it as a notice at its 1st and every 50th occurrence.
void count(Category category, const QString& message);

QList<Event> recent();
QHash<QString, int> counts();

// The subsystem under which lines are filed.
QString subsystem();

// Forgets the ring and the counters; for tests.
void resetForTesting();

} // namespace Log
