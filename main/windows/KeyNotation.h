#pragma once

#include <QChar>
#include <QString>

#include <array>
#include <cstdint>
#include <utility>

// Texts name the modifier keys by the symbols a mac keyboard prints on them (⌘, ⌥, ⌃, ⇧).
// Where the keyboard knows those keys by name instead (Super, Alt, Ctrl, Shift), the
// texts show the names.
namespace KeyNotation {

// Control, Option, Shift, Command: the order in which a chord lists its modifiers.
extern const std::array<std::pair<uint64_t, QChar>, 4> modifierSymbols;

// `text` with each modifier symbol written as the keyboard calls the key. A name is
// joined by "+" to the key or modifier written right after it: "⌘Q" becomes "Super+Q".
QString shown(const QString& text);
// The modifiers of `flags` with the key named `key`: "⌃⌥ Tab" in symbols, "Ctrl+Alt+Tab"
// in names.
QString chord(uint64_t flags, const QString& key);

} // namespace KeyNotation
