/*
 * Translates D-Bus message arguments to Qt values and back. Reading peeks at the type of the next
 * element and hands it to a scalar, text or container reader, and containers call back into the
 * same dispatch for their elements, so nested types come out nested. The message's own read
 * position is the shared state: each successful read moves it on, and a failure anywhere gives up
 * the whole read and its partial values. Writing goes by the type stored in each QVariant and
 * covers strings, 32-bit integers and booleans.
 */
#include "platform/x11/atspi/SdBusValues.h"

#include <QVariantMap>

#include <cstdint>

namespace platform::x11::atspi::SdBusValues {

namespace {

bool readValue(sd_bus_message* message, QVariant& out);

// Wire must have exactly the size sd-bus writes for the type, since it stores through a bare
// pointer; Plain is the type the QVariant ends up with. A boolean, for example, is written as an
// int, so a bool as Wire would be overrun.
template <class Wire, class Plain = Wire>
bool readBasic(sd_bus_message* message, char type, QVariant& out)
{
    Wire value{};
    if (sd_bus_message_read_basic(message, type, &value) <= 0)
        return false;
    out = QVariant::fromValue(Plain(value));
    return true;
}

bool readText(sd_bus_message* message, char type, QVariant& out)
{
    // The pointer leads into the message, which owns the text; fromUtf8 copies it, so the value
    // outlives the message.
    const char* text = nullptr;
    if (sd_bus_message_read_basic(message, type, &text) <= 0)
        return false;
    out = QString::fromUtf8(text);
    return true;
}

// A dictionary arrives as an array of key and value pairs.
QVariantMap mapOf(const QVariantList& entries)
{
    QVariantMap map;
    for (const QVariant& entry : entries) {
        const QVariantList pair = entry.toList();
        // Entries that are not pairs are dropped, and a repeated key keeps its last value.
        if (pair.size() == 2)
            map.insert(pair[0].toString(), pair[1]);
    }
    return map;
}

bool readContainer(sd_bus_message* message, char type, const char* contents, QVariant& out)
{
    if (sd_bus_message_enter_container(message, type, contents) <= 0)
        return false;
    QVariantList items;
    while (sd_bus_message_at_end(message, 0) == 0) {
        QVariant item;
        if (!readValue(message, item))
            return false;
        items.append(item);
    }
    // Leaving the container puts the read position behind it; without this the next sibling could
    // not be read.
    if (sd_bus_message_exit_container(message) < 0)
        return false;
    // The shape is chosen from the signature and not from the items, so an empty dictionary still
    // becomes an empty map and not an empty list. A variant holds a single value, which is
    // unwrapped.
    if (type == SD_BUS_TYPE_VARIANT)
        out = items.value(0);
    else if (type == SD_BUS_TYPE_ARRAY && contents[0] == SD_BUS_TYPE_DICT_ENTRY_BEGIN)
        out = mapOf(items);
    else
        out = items;
    return true;
}

bool readValue(sd_bus_message* message, QVariant& out)
{
    char type = 0;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(message, &type, &contents) <= 0)
        return false;
    switch (type) {
    case SD_BUS_TYPE_ARRAY:
    case SD_BUS_TYPE_STRUCT:
    case SD_BUS_TYPE_DICT_ENTRY:
    case SD_BUS_TYPE_VARIANT:
        return readContainer(message, type, contents, out);
    case SD_BUS_TYPE_BYTE:
        return readBasic<uint8_t, uint>(message, type, out);
    case SD_BUS_TYPE_BOOLEAN:
        return readBasic<int, bool>(message, type, out);
    case SD_BUS_TYPE_INT16:
        return readBasic<int16_t, int>(message, type, out);
    case SD_BUS_TYPE_UINT16:
        return readBasic<uint16_t, uint>(message, type, out);
    case SD_BUS_TYPE_INT32:
    // Only the descriptor's number is passed on; the message keeps ownership and closes the
    // descriptor when it is freed.
    case SD_BUS_TYPE_UNIX_FD:
        return readBasic<int32_t, int>(message, type, out);
    case SD_BUS_TYPE_UINT32:
        return readBasic<uint32_t, uint>(message, type, out);
    case SD_BUS_TYPE_INT64:
        return readBasic<int64_t, qlonglong>(message, type, out);
    case SD_BUS_TYPE_UINT64:
        return readBasic<uint64_t, qulonglong>(message, type, out);
    case SD_BUS_TYPE_DOUBLE:
        return readBasic<double>(message, type, out);
    case SD_BUS_TYPE_STRING:
    case SD_BUS_TYPE_OBJECT_PATH:
    case SD_BUS_TYPE_SIGNATURE:
        return readText(message, type, out);
    default:
        return false;
    }
}

} // namespace

bool append(sd_bus_message* message, const QVariantList& arguments)
{
    for (const QVariant& argument : arguments) {
        // Stays negative for a type without a case, such as a double or a 64-bit integer, so that
        // argument fails the call. Arguments before it are already in the message by then, so the
        // caller has to drop the message.
        int r = -1;
        switch (argument.typeId()) {
        case QMetaType::QString:
            r = sd_bus_message_append_basic(message, SD_BUS_TYPE_STRING, argument.toString().toUtf8().constData());
            break;
        case QMetaType::UInt: {
            const uint32_t value = argument.toUInt();
            r = sd_bus_message_append_basic(message, SD_BUS_TYPE_UINT32, &value);
            break;
        }
        case QMetaType::Int: {
            const int32_t value = argument.toInt();
            r = sd_bus_message_append_basic(message, SD_BUS_TYPE_INT32, &value);
            break;
        }
        case QMetaType::Bool: {
            // sd-bus reads a boolean through an int pointer, so a bool's address would not do.
            const int value = argument.toBool();
            r = sd_bus_message_append_basic(message, SD_BUS_TYPE_BOOLEAN, &value);
            break;
        }
        default:
            break;
        }
        if (r < 0)
            return false;
    }
    return true;
}

std::optional<QVariantList> read(sd_bus_message* message)
{
    QVariantList arguments;
    while (sd_bus_message_at_end(message, 0) == 0) {
        QVariant argument;
        if (!readValue(message, argument))
            return std::nullopt;
        arguments.append(argument);
    }
    return arguments;
}

} // namespace platform::x11::atspi::SdBusValues
