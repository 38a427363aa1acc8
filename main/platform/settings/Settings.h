#pragma once

#include "platform/Shared.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace platform {

// The user's settings: typed values (bool, integer, double, string, bytes, list,
// dictionary) with registered defaults beneath the stored ones. Each typed reader
// is absent both when the key is missing and when it holds another type; `value`
// tells the two apart. Safe to use from any thread.
class Settings : public Shared<Settings> {
public:
    virtual ~Settings() = default;

    // The stored value, else the registered default; absent when neither exists.
    virtual std::optional<QVariant> value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual void registerDefaults(const QVariantMap& defaults) = 0;
    // Keys with a stored value (registered defaults not included).
    virtual QStringList storedKeys() const = 0;

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integerValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> bytesValue(const QString& key) const;
    std::optional<QVariantList> listValue(const QString& key) const;
    std::optional<QVariantMap> dictionaryValue(const QString& key) const;

    void setBool(const QString& key, bool value) { setValue(key, QVariant(value)); }
    void setInteger(const QString& key, qint64 value) { setValue(key, QVariant(value)); }
    void setDouble(const QString& key, double value) { setValue(key, QVariant(value)); }
    void setString(const QString& key, const QString& value) { setValue(key, QVariant(value)); }
    void setBytes(const QString& key, const QByteArray& value) { setValue(key, QVariant(value)); }
    void setList(const QString& key, const QVariantList& value) { setValue(key, QVariant(value)); }
    void setDictionary(const QString& key, const QVariantMap& value) { setValue(key, QVariant(value)); }
};

} // namespace platform
