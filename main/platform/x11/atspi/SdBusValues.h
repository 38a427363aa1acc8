#pragma once

#include <QVariant>

#include <optional>

#include <systemd/sd-bus.h>

namespace platform::x11::atspi {

// The arguments of a D-Bus message as plain Qt values: a structure or an array is a
// QVariantList, a dictionary a QVariantMap by its keys as strings, a variant the value it
// holds, an object path or signature a QString.
namespace SdBusValues {

// False when an argument has a type that calls to the applications never carry.
bool append(sd_bus_message* message, const QVariantList& arguments);
// Absent when the message cannot be read.
std::optional<QVariantList> read(sd_bus_message* message);

} // namespace SdBusValues

} // namespace platform::x11::atspi
