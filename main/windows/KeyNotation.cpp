#include "windows/KeyNotation.h"

#include "platform/keytaps/TapHost.h"

namespace KeyNotation {

using namespace platform::ModifierFlag;

const std::array<std::pair<uint64_t, QChar>, 4> modifierSymbols{{
    {control, QChar(0x2303)},
    {option, QChar(0x2325)},
    {shift, QChar(0x21E7)},
    {command, QChar(0x2318)},
}};

namespace {

const QChar joiner = u'+';

// The keyboard's name of the key with `symbol`; empty when it goes by the symbol.
QString nameOf(QChar symbol)
{
    if (!platform::TapHost::isInstalled())
        return {};
    for (const auto& [flag, known] : modifierSymbols) {
        if (known == symbol)
            return platform::TapHost::shared().modifierName(flag);
    }
    return {};
}

} // namespace

QString shown(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QString name = nameOf(text[i]);
        if (name.isEmpty()) {
            result += text[i];
            continue;
        }
        result += name;
        if (i + 1 < text.size() && !text[i + 1].isSpace())
            result += joiner;
    }
    return result;
}

QString chord(uint64_t flags, const QString& key)
{
    QString symbols;
    for (const auto& [flag, symbol] : modifierSymbols) {
        if (flags & flag)
            symbols += symbol;
    }
    const QString names = shown(symbols);
    // Symbols stand apart from the key's name; names are joined to it as to each other.
    return names == symbols ? symbols + u' ' + key : shown(symbols + key);
}

} // namespace KeyNotation
