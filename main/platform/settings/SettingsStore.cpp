/*
 * Holds settings in two tables, stored values above registered defaults, and mirrors the stored
 * ones to a JSON file when a path is given. The constructor loads the file once; after that reads
 * come from memory, and each change rewrites the whole file. Values travel through encode() and
 * decode(), which tag each one with its type. One mutex guards the tables, while write failures
 * are reported after it is released.
 */
#include "platform/settings/SettingsStore.h"

#include "platform/files/WholeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace platform {

namespace {

constexpr int formatVersion = 1;

// Wraps a value in an object whose single key names its type: true becomes {"bool": true}, and a
// list becomes {"list": [...]} with every element wrapped the same way. decode() relies on this
// shape, so a new tag has to be added to both.
QJsonValue encode(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QJsonObject{{"bool", value.toBool()}};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        // Written as text because JSON numbers are commonly held as doubles, which are exact only
        // up to 2^53; 9007199254740993 would come back as 9007199254740992.
        return QJsonObject{{"int", QString::number(value.toLongLong())}};
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonObject{{"double", value.toDouble()}};
    case QMetaType::QByteArray:
        return QJsonObject{{"data", QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QJsonArray items;
        for (const QVariant& item : value.toList())
            items.append(encode(item));
        return QJsonObject{{"list", items}};
    }
    case QMetaType::QVariantMap: {
        QJsonObject members;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            members.insert(it.key(), encode(it.value()));
        return QJsonObject{{"dict", members}};
    }
    default:
        // Other types are kept as their text, so after a reload a date is a string.
        return QJsonObject{{"string", value.toString()}};
    }
}

// Absent for an unknown tag, or a tag whose content has the wrong JSON type. One bad element makes
// the whole list or dictionary absent, so damage is not passed on as a shortened value.
std::optional<QVariant> decode(const QJsonValue& json)
{
    const QJsonObject object = json.toObject();
    // toObject() gives an empty object for anything that is not one, so bare values fail here too.
    if (object.size() != 1)
        return std::nullopt;
    const QString type = object.begin().key();
    const QJsonValue inner = object.begin().value();
    if (type == "bool" && inner.isBool())
        return QVariant(inner.toBool());
    if (type == "int" && inner.isString()) {
        bool ok = false;
        const qint64 number = inner.toString().toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant(number)) : std::nullopt;
    }
    if (type == "double" && inner.isDouble())
        return QVariant(inner.toDouble());
    if (type == "string" && inner.isString())
        return QVariant(inner.toString());
    if (type == "data" && inner.isString())
        return QVariant(QByteArray::fromBase64(inner.toString().toLatin1()));
    if (type == "list" && inner.isArray()) {
        QVariantList items;
        for (const QJsonValue& item : inner.toArray()) {
            auto decoded = decode(item);
            if (!decoded)
                return std::nullopt;
            items.append(*decoded);
        }
        return QVariant(items);
    }
    if (type == "dict" && inner.isObject()) {
        QVariantMap members;
        const QJsonObject source = inner.toObject();
        for (auto it = source.begin(); it != source.end(); ++it) {
            auto decoded = decode(it.value());
            if (!decoded)
                return std::nullopt;
            members.insert(it.key(), *decoded);
        }
        return QVariant(members);
    }
    return std::nullopt;
}

// Lists of strings are kept as plain lists so that every reader sees one type.
QVariant normalized(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return QVariant(value.toList());
    // Integers are widened to the type decode() produces, so a value has the same type before and
    // after a reload.
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::UInt)
        return QVariant(value.toLongLong());
    return value;
}

} // namespace

SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(QString filePath) : path_(std::move(filePath)) { load(); }

std::optional<QVariant> SettingsStore::value(const QString& key) const
{
    std::lock_guard lock(mutex_);
    if (auto it = stored_.find(key); it != stored_.end())
        return it.value();
    if (auto it = registered_.find(key); it != registered_.end())
        return it.value();
    return std::nullopt;
}

void SettingsStore::setValue(const QString& key, const QVariant& value)
{
    // Carried out of the locked block so that the callback runs without the mutex. The mutex is
    // not recursive: a callback that read a setting under it would deadlock.
    std::optional<QString> problem;
    {
        std::lock_guard lock(mutex_);
        stored_.insert(key, normalized(value));
        problem = save();
    }
    report(problem);
}

void SettingsStore::remove(const QString& key)
{
    std::optional<QString> problem;
    {
        std::lock_guard lock(mutex_);
        // Removing a key that has no stored value leaves the file untouched. A registered default
        // stays and shows through again.
        if (stored_.remove(key) > 0)
            problem = save();
    }
    report(problem);
}

void SettingsStore::report(const std::optional<QString>& writeProblem)
{
    if (writeProblem && onWriteFailure)
        onWriteFailure(*writeProblem);
}

void SettingsStore::registerDefaults(const QVariantMap& defaults)
{
    std::lock_guard lock(mutex_);
    // A later default replaces an earlier one for the same key. Defaults are not saved.
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        registered_.insert(it.key(), normalized(it.value()));
}

QStringList SettingsStore::storedKeys() const
{
    std::lock_guard lock(mutex_);
    return stored_.keys();
}

QString SettingsStore::loadProblem() const
{
    std::lock_guard lock(mutex_);
    return loadProblem_;
}

QString SettingsStore::movedAsidePath() const
{
    std::lock_guard lock(mutex_);
    return movedAside_;
}

// Called only from the constructor, before another thread can hold the store, so it takes no lock.
void SettingsStore::load()
{
    QFile file(path_);
    // A missing file is an ordinary first start, not a problem to report.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        loadProblem_ = QStringLiteral("settings file %1 cannot be opened: %2").arg(path_, file.errorString());
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();

    QHash<QString, QVariant> values;
    // A missing or non-numeric format reads as 0, which differs from formatVersion and makes the
    // file unreadable.
    bool readable = error.error == QJsonParseError::NoError && document.isObject()
                    && document.object().value("format").toInt() == formatVersion
                    && document.object().value("values").isObject();
    if (readable) {
        const QJsonObject stored = document.object().value("values").toObject();
        // Collects into a local table and stops at the first bad value, so stored_ receives either
        // the whole file or nothing.
        for (auto it = stored.begin(); it != stored.end() && readable; ++it) {
            auto decoded = decode(it.value());
            readable = decoded.has_value();
            if (decoded)
                values.insert(it.key(), *decoded);
        }
    }
    if (readable) {
        stored_ = values;
        return;
    }
    movedAside_ = path_ + QStringLiteral(".unreadable-")
                  + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QFile::rename(path_, movedAside_);
    loadProblem_ = QStringLiteral("settings file %1 could not be read; kept as %2, starting from defaults")
                       .arg(path_, movedAside_);
}

// The caller holds mutex_, since this reads stored_ and updates writeFailing_.
std::optional<QString> SettingsStore::save()
{
    // No path means a store that lives in memory only.
    if (path_.isEmpty())
        return std::nullopt;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QJsonObject values;
    for (auto it = stored_.begin(); it != stored_.end(); ++it)
        values.insert(it.key(), encode(it.value()));
    const std::optional<WholeFile::Failure> problem = WholeFile::write(
        path_, QJsonDocument(QJsonObject{{"format", formatVersion}, {"values", values}}).toJson(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Only the change from working to failing is reported: for writes that fail, fail, succeed and
    // fail, the first and the fourth give a message.
    const bool firstFailure = problem && !writeFailing_;
    writeFailing_ = problem.has_value();
    if (!firstFailure)
        return std::nullopt;
    return QStringLiteral("settings file %1 could not be written (%2); it keeps its previous contents")
        .arg(path_, problem->text);
}

} // namespace platform
