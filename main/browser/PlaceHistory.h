#pragma once

#include "platform/settings/Settings.h"
#include "windows/WindowItem.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The recently visited windows, tabs and places behind the History tile, newest first,
// kept in the settings across runs. Main thread only.
class PlaceHistory {
public:
    struct Entry {
        QString switchID; // the visited row's identity at the time of the visit
        QString key;      // the place key, which outlives a change of identity
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    static inline const QString defaultsKey = QStringLiteral("PavrellePlaceHistory");
    static constexpr qsizetype capacity = 60;

    explicit PlaceHistory(platform::Settings& defaults = platform::Settings::shared());

    // The key of a place: the title hash of its application's bundle identifier and its name.
    static QString key(const std::optional<QString>& bundleID, const QString& name);

    // Records a visit and stores the list.
    void note(const QString& switchID, const QString& key);
    // The given rows that the newest entries name, at most `limit`, never the excluded
    // identity and no row twice. An entry names the row with its identity, else the only
    // row with its key.
    std::vector<WindowItem> resolve(const std::vector<WindowItem>& items,
                                    const std::function<QString(const WindowItem&)>& key,
                                    const std::optional<QString>& excluding, qsizetype limit) const;

    const QList<Entry>& entries() const { return entries_; }

private:
    void store() const;

    platform::Settings& defaults_;
    QList<Entry> entries_;
};
