#pragma once

#include "platform/settings/Settings.h"

#include <QList>
#include <QString>

#include <mutex>

// The Slack channels recently open, newest first, one list for all Slack windows, kept in
// the settings across runs. Usable from any thread.
class PlaceRecents {
public:
    struct Channel {
        QString name; // the place name of the Slack window title
        QString url;  // its deep link, "slack://channel?team=…&id=…"
        friend bool operator==(const Channel&, const Channel&) = default;
    };

    static inline const QString defaultsKey = QStringLiteral("PavrelleSlackRecentChannels");
    static constexpr qsizetype capacity = 10;

    // The one list, on the installed settings, read on first use.
    static PlaceRecents& shared();

    // Reads the stored list: at most `capacity` channels, each with a valid deep link.
    explicit PlaceRecents(platform::Settings& defaults = platform::Settings::shared());

    // Moves or adds the channel to the front and stores the list.
    void note(const Channel& channel);
    QList<Channel> recent() const;

private:
    platform::Settings& defaults_;
    mutable std::mutex lock_;
    QList<Channel> channels_;
};
