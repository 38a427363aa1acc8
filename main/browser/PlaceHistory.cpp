/*
 * Keeps a capped list of visits and turns it back into rows that exist now. The constructor loads
 * the list, `note` puts a visit in front and writes the whole list back, and `resolve` looks each
 * entry up by identity first and by place key second.
 */
#include "browser/PlaceHistory.h"

#include "windows/RecencyStore.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

const QString switchIDMember = QStringLiteral("switchID");
const QString keyMember = QStringLiteral("key");

// The stored list, or absent when any part of it is not as written.
std::optional<QList<PlaceHistory::Entry>> decoded(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<PlaceHistory::Entry> entries;
    for (const QJsonValue& element : document.array()) {
        const QJsonValue switchID = element.toObject().value(switchIDMember);
        const QJsonValue key = element.toObject().value(keyMember);
        // An element that is not an object yields undefined members and fails here too. One bad
        // element discards the entire list, and the constructor then starts with an empty one.
        if (!switchID.isString() || !key.isString())
            return std::nullopt;
        entries.append({switchID.toString(), key.toString()});
    }
    return entries;
}

QByteArray encoded(const QList<PlaceHistory::Entry>& entries)
{
    QJsonArray array;
    for (const PlaceHistory::Entry& entry : entries)
        array.append(QJsonObject{{switchIDMember, entry.switchID}, {keyMember, entry.key}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

PlaceHistory::PlaceHistory(platform::Settings& defaults) : defaults_(defaults)
{
    if (const std::optional<QByteArray> data = defaults_.bytesValue(defaultsKey))
        entries_ = decoded(*data).value_or(QList<Entry>{});
}

QString PlaceHistory::key(const std::optional<QString>& bundleID, const QString& name)
{
    // The newline keeps the two parts apart, so "ab" with "c" and "a" with "bc" hash different
    // texts. An absent bundle identifier counts as empty.
    return RecencyStore::titleHash(bundleID.value_or(QString()) + u'\n' + name);
}

void PlaceHistory::note(const QString& switchID, const QString& key)
{
    const Entry entry{switchID, key};
    // Repeating the newest visit changes nothing, so the write to the settings is spared.
    if (!entries_.isEmpty() && entries_.first() == entry)
        return;
    // An entry goes when either half matches, which keeps identities and keys unique among noted
    // entries. With (1, A) and (2, B) stored, noting (1, B) leaves just (1, B).
    entries_.removeIf([&](const Entry& e) { return e.switchID == switchID || e.key == key; });
    entries_.prepend(entry);
    if (entries_.size() > capacity)
        entries_.resize(capacity);
    store();
}

void PlaceHistory::store() const { defaults_.setBytes(defaultsKey, encoded(entries_)); }

std::vector<WindowItem> PlaceHistory::resolve(const std::vector<WindowItem>& items,
                                              const std::function<QString(const WindowItem&)>& key,
                                              const std::optional<QString>& excluding, qsizetype limit) const
{
    std::vector<WindowItem> result;
    if (limit <= 0)
        return result;
    QHash<QString, size_t> byID;
    QHash<QString, QList<size_t>> byKey;
    for (size_t index = 0; index < items.size(); ++index) {
        const QString switchID = items[index].switchID();
        // The first row with an identity wins, while the key index below keeps all rows so that an
        // ambiguous key can be recognised.
        if (!byID.contains(switchID))
            byID.insert(switchID, index);
        byKey[key(items[index])].append(index);
    }
    QSet<QString> taken;
    for (const Entry& entry : entries_) {
        std::optional<size_t> found;
        if (const auto id = byID.constFind(entry.switchID); id != byID.cend())
            found = *id;
        else if (const auto sameKey = byKey.constFind(entry.key); sameKey != byKey.cend() && sameKey->size() == 1)
            found = sameKey->first();
        if (!found)
            continue;
        const QString switchID = items[*found].switchID();
        // An absent `excluding` equals no identity and so excludes nothing. Two entries can lead
        // to one row, one by identity and one by key; the newer entry sets its position.
        if (switchID == excluding || taken.contains(switchID))
            continue;
        taken.insert(switchID);
        result.push_back(items[*found]);
        if (qsizetype(result.size()) >= limit)
            break;
    }
    return result;
}
