#pragma once

#include <QByteArray>

// The stored form of the switcher shortcut bindings, as far as the shell needs it.
namespace StoredBindings {

// Whether the data is a JSON array of complete bindings (an empty array counts).
bool decodable(const QByteArray& data);

} // namespace StoredBindings
