#pragma once

#include "platform/keytaps/KeyEvent.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// One switcher shortcut: a key and the modifiers held with it.
struct HotkeyTapBinding {
    int64_t key = 0;
    // Modifier flags that must be held, within modifierMask.
    uint64_t rawFlags = 0;
    QString keyName;
    bool enabled = true;

    // Shift, Control, Option and Command.
    static constexpr uint64_t modifierMask = 0x1E0000;
    // Control, Option and Command: the modifiers that hold a session open.
    static constexpr uint64_t sessionModifierMask = 0x1C0000;

    // "48:1048576" for Command-Tab; equal for equal key and flags.
    QString id() const;
    // The modifier glyphs in the order Control, Option, Shift, Command, a space and the key name.
    QString title() const;
    // Whether matching may use it: switched on, and holding Control, Option or
    // Command, since a session held by no modifier would swallow every key.
    bool isLive() const;

    // The binding a press with Control, Option or Command held records.
    static HotkeyTapBinding recorded(const platform::KeyEvent& press);

    // The stored form: a JSON array of {"key", "rawFlags", "keyName", "enabled"}.
    static QByteArray encode(const QList<HotkeyTapBinding>& bindings);
    // Absent unless every entry has all four members with the right types. Flags
    // are cut to modifierMask, so bits the matching never compares cannot make a
    // binding unmatchable.
    static std::optional<QList<HotkeyTapBinding>> decode(const QByteArray& data);

    friend bool operator==(const HotkeyTapBinding&, const HotkeyTapBinding&) = default;
};

// The older single-choice setting: which modifier opens the switcher with Tab.
struct HotkeyTapShortcut {
    enum class Case { command, option, control, commandOption };

    Case value = Case::command;

    static std::optional<HotkeyTapShortcut> fromRawValue(const QString& raw);
    uint64_t modifiers() const;
};
