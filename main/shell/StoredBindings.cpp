/*
 * Checks stored shortcut bindings by shape alone: the bytes must parse as a JSON array whose
 * elements each carry the four expected fields with the right types.
 */
#include "shell/StoredBindings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace StoredBindings {

namespace {

bool isInteger(const QJsonValue& value)
{
    // toInteger yields 0 for a fractional number, so 1.5 is compared with 0 and refused, while 48
    // equals itself.
    return value.isDouble() && value.toDouble() == static_cast<double>(value.toInteger());
}

bool isBinding(const QJsonValue& value)
{
    const QJsonObject binding = value.toObject();
    return value.isObject() && isInteger(binding.value(u"key")) && isInteger(binding.value(u"rawFlags"))
           && binding.value(u"keyName").isString() && binding.value(u"enabled").isBool();
}

} // namespace

bool decodable(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return false;
    for (const QJsonValue& binding : document.array())
        if (!isBinding(binding))
            return false;
    return true;
}

} // namespace StoredBindings
