/*
 * Keeps recent channels in memory behind a mutex and mirrors them to the settings. `note` writes
 * while it still holds the lock, so the stored lists follow the order of the changes, and `recent`
 * hands out a copy.
 */
#include "browser/PlaceRecents.h"

#include "browser/SlackSidebar.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString nameMember = QStringLiteral("name");
const QString urlMember = QStringLiteral("url");

QList<PlaceRecents::Channel> decoded(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<PlaceRecents::Channel> channels;
    for (const QJsonValue& element : document.array()) {
        const QJsonValue name = element.toObject().value(nameMember);
        const QJsonValue url = element.toObject().value(urlMember);
        // A missing or non-string member drops the whole list, channels already read included,
        // whereas an address that is no channel link drops just its own element.
        if (!name.isString() || !url.isString())
            return {};
        // A stored address is used only while it is one that Slack opens as a channel.
        if (SlackSidebar::isChannelLink(url.toString()) && channels.size() < PlaceRecents::capacity)
            channels.append({name.toString(), url.toString()});
    }
    return channels;
}

QByteArray encoded(const QList<PlaceRecents::Channel>& channels)
{
    QJsonArray array;
    for (const PlaceRecents::Channel& channel : channels)
        array.append(QJsonObject{{nameMember, channel.name}, {urlMember, channel.url}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

PlaceRecents& PlaceRecents::shared()
{
    static PlaceRecents recents;
    return recents;
}

PlaceRecents::PlaceRecents(platform::Settings& defaults) : defaults_(defaults)
{
    if (const std::optional<QByteArray> data = defaults_.bytesValue(defaultsKey))
        channels_ = decoded(*data);
}

void PlaceRecents::note(const Channel& channel)
{
    std::lock_guard guard(lock_);
    if (!channels_.isEmpty() && channels_.first() == channel)
        return;
    // The address alone identifies a channel, so a renamed one replaces its old entry. The test
    // above compares the name too, which lets a rename of the front channel through to be stored.
    channels_.removeIf([&](const Channel& known) { return known.url == channel.url; });
    channels_.prepend(channel);
    if (channels_.size() > capacity)
        channels_.resize(capacity);
    defaults_.setBytes(defaultsKey, encoded(channels_));
}

QList<PlaceRecents::Channel> PlaceRecents::recent() const
{
    std::lock_guard guard(lock_);
    // The copy is made before the guard releases the lock, so the caller can walk it while another
    // thread calls `note`.
    return channels_;
}
