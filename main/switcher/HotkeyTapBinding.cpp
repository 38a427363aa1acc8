/*
 * Turns a key press into a named shortcut and carries lists of shortcuts to and from their JSON
 * form. Recording and decoding both cut the flags to modifierMask, so a binding from either holds
 * only bits that matching compares. Decoding is all or nothing: one malformed entry rejects the
 * whole list. The older single-choice setting is translated here from its text to modifier flags.
 */
#include "switcher/HotkeyTapBinding.h"

#include "windows/KeyNotation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cmath>
#include <utility>

using platform::ModifierFlag::command;
using platform::ModifierFlag::control;
using platform::ModifierFlag::option;
using platform::ModifierFlag::shift;

namespace {

// Keys whose characters would make a poor label: Space would show as a blank, and Tab or Return
// yield control characters.
const std::array<std::pair<int64_t, QString>, 9> recordedKeyNames{{
    {48, QStringLiteral("Tab")},
    {49, QStringLiteral("Space")},
    {125, QStringLiteral("↓")},
    {126, QStringLiteral("↑")},
    {123, QStringLiteral("←")},
    {124, QStringLiteral("→")},
    {36, QStringLiteral("↩")},
    {76, QStringLiteral("⌤")},
    {51, QStringLiteral("⌫")},
}};

const QString unnamedKeyPrefix = QStringLiteral("Key ");

const QString keyMember = QStringLiteral("key");
const QString rawFlagsMember = QStringLiteral("rawFlags");
const QString keyNameMember = QStringLiteral("keyName");
const QString enabledMember = QStringLiteral("enabled");

// Format characters count too, since they are as invisible in a label as control characters.
bool hasControlCharacter(const QString& text)
{
    for (QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    return false;
}

// JSON numbers arrive as doubles; up to 9.0e15, just under 2^53, each whole number is exact, so
// the cast loses nothing. 1.5 or a string gives no value.
std::optional<qint64> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::floor(number) || std::abs(number) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// A value that is no object reads as an empty one here, and the check below turns it away.
// Negative flags are refused before the cast to unsigned could turn them into high bits. Stored
// flags of 1048840 come back as 1048576, the Command bit alone.
std::optional<HotkeyTapBinding> decodeOne(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const auto key = wholeNumber(object.value(keyMember));
    const auto flags = wholeNumber(object.value(rawFlagsMember));
    const QJsonValue name = object.value(keyNameMember);
    const QJsonValue enabled = object.value(enabledMember);
    if (!value.isObject() || !key || !flags || *flags < 0 || !name.isString() || !enabled.isBool())
        return std::nullopt;
    return HotkeyTapBinding{*key, static_cast<uint64_t>(*flags) & HotkeyTapBinding::modifierMask, name.toString(),
                            enabled.toBool()};
}

// Lets Qt do the quoting and escaping: the text is written as a one-element array, [\"Tab\"], and
// the outer brackets are cut off.
QByteArray jsonString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QString HotkeyTapBinding::id() const { return QStringLiteral("%1:%2").arg(key).arg(rawFlags); }

QString HotkeyTapBinding::title() const { return KeyNotation::chord(rawFlags, keyName); }

// Shift alone is not enough, as it lies outside sessionModifierMask.
bool HotkeyTapBinding::isLive() const { return enabled && (rawFlags & sessionModifierMask); }

// The name comes from the table first, then from the typed characters in upper case, then from the
// key code, so it is never empty: key 53 with only a control character becomes \"Key 53\".
HotkeyTapBinding HotkeyTapBinding::recorded(const platform::KeyEvent& press)
{
    QString name;
    for (const auto& [code, keyName] : recordedKeyNames)
        if (code == press.key)
            name = keyName;
    if (name.isEmpty() && !press.charactersIgnoringModifiers.isEmpty()
        && !hasControlCharacter(press.charactersIgnoringModifiers))
        name = press.charactersIgnoringModifiers.toUpper();
    if (name.isEmpty())
        name = unnamedKeyPrefix + QString::number(press.key);
    return HotkeyTapBinding{press.key, press.flags & modifierMask, name, true};
}

QByteArray HotkeyTapBinding::encode(const QList<HotkeyTapBinding>& bindings)
{
    // Written by hand so the members keep their documented order (the JSON object
    // type would sort them).
    QByteArray out = "[";
    for (const HotkeyTapBinding& binding : bindings) {
        // Longer than the opening bracket means an entry precedes this one; an empty list gives
        // \"[]\".
        if (out.size() > 1)
            out += ',';
        out += "{\"" + keyMember.toUtf8() + "\":" + QByteArray::number(binding.key) + ",\"" + rawFlagsMember.toUtf8()
               + "\":" + QByteArray::number(binding.rawFlags) + ",\"" + keyNameMember.toUtf8()
               + "\":" + jsonString(binding.keyName) + ",\"" + enabledMember.toUtf8()
               + "\":" + (binding.enabled ? "true" : "false") + "}";
    }
    return out + "]";
}

// An empty array decodes to an empty list, which callers can tell from the absent result of broken
// data.
std::optional<QList<HotkeyTapBinding>> HotkeyTapBinding::decode(const QByteArray& data)
{
    QJsonParseError problem;
    const QJsonDocument document = QJsonDocument::fromJson(data, &problem);
    if (problem.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<HotkeyTapBinding> bindings;
    for (const QJsonValue& entry : document.array()) {
        const auto binding = decodeOne(entry);
        if (!binding)
            return std::nullopt;
        bindings.append(*binding);
    }
    return bindings;
}

// The text must match exactly, including case.
std::optional<HotkeyTapShortcut> HotkeyTapShortcut::fromRawValue(const QString& raw)
{
    static const std::array<std::pair<QString, Case>, 4> cases{{
        {QStringLiteral("command"), Case::command},
        {QStringLiteral("option"), Case::option},
        {QStringLiteral("control"), Case::control},
        {QStringLiteral("commandOption"), Case::commandOption},
    }};
    for (const auto& [text, value] : cases)
        if (text == raw)
            return HotkeyTapShortcut{value};
    return std::nullopt;
}

uint64_t HotkeyTapShortcut::modifiers() const
{
    switch (value) {
    case Case::option:
        return option;
    case Case::control:
        return control;
    case Case::commandOption:
        return command | option;
    // Command shares the final return, which also covers a value outside the enumeration.
    case Case::command:
        break;
    }
    return command;
}
