/*
 * Builds the typed readers on top of the virtual value(), which supplies the stored value or
 * default. A reader gives a result only when the type held is the one it expects, apart from two
 * widenings: int to 64 bits and string list to plain list.
 */
#include "platform/settings/Settings.h"

namespace platform {

namespace {

template <class T>
std::optional<T> typed(const std::optional<QVariant>& value, QMetaType::Type type)
{
    // Compares the exact type instead of asking QVariant to convert, so the string "1" is absent
    // as a bool or an integer.
    if (!value || value->typeId() != type)
        return std::nullopt;
    return value->value<T>();
}

} // namespace

std::optional<bool> Settings::boolValue(const QString& key) const { return typed<bool>(value(key), QMetaType::Bool); }

std::optional<qint64> Settings::integerValue(const QString& key) const
{
    const auto v = value(key);
    if (v && v->typeId() == QMetaType::Int)
        return v->toInt();
    return typed<qint64>(v, QMetaType::LongLong);
}

std::optional<double> Settings::doubleValue(const QString& key) const { return typed<double>(value(key), QMetaType::Double); }

std::optional<QString> Settings::stringValue(const QString& key) const { return typed<QString>(value(key), QMetaType::QString); }

std::optional<QByteArray> Settings::bytesValue(const QString& key) const
{
    return typed<QByteArray>(value(key), QMetaType::QByteArray);
}

std::optional<QVariantList> Settings::listValue(const QString& key) const
{
    const auto v = value(key);
    // Each string becomes a QVariant element.
    if (v && v->typeId() == QMetaType::QStringList)
        return QVariant(v->toStringList()).toList();
    return typed<QVariantList>(v, QMetaType::QVariantList);
}

std::optional<QVariantMap> Settings::dictionaryValue(const QString& key) const
{
    return typed<QVariantMap>(value(key), QMetaType::QVariantMap);
}

} // namespace platform
