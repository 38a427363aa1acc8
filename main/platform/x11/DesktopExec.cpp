#include "platform/x11/DesktopExec.h"

namespace platform::x11::DesktopExec {

namespace {

// The escapes of a desktop file's string values, undone before the line is split.
QString unescapedValue(const QString& value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            text.append(value[i]);
            continue;
        }
        const QChar next = value[++i];
        if (next == u's')
            text.append(u' ');
        else if (next == u'n')
            text.append(u'\n');
        else if (next == u't')
            text.append(u'\t');
        else if (next == u'r')
            text.append(u'\r');
        else if (next == u'\\')
            text.append(u'\\');
        else
            text.append(u'\\').append(next);
    }
    return text;
}

struct Word {
    QString text;
    bool quoted = false;
};

// Words split at unquoted spaces; inside double quotes a backslash keeps the next
// character. Absent for a quote left open.
std::optional<QList<Word>> words(const QString& line)
{
    QList<Word> result;
    std::optional<Word> current;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (inQuotes) {
            if (c == u'"')
                inQuotes = false;
            else if (c == u'\\' && i + 1 < line.size())
                current->text.append(line[++i]);
            else
                current->text.append(c);
        } else if (c == u' ' || c == u'\t') {
            if (current)
                result.append(*current);
            current.reset();
        } else {
            if (!current)
                current = Word{};
            if (c == u'"') {
                inQuotes = true;
                current->quoted = true;
            } else {
                current->text.append(c);
            }
        }
    }
    if (inQuotes)
        return std::nullopt;
    if (current)
        result.append(*current);
    return result;
}

// A field code stands alone: "%u", "%f", "%i" and the like; "%%" is a percent sign.
bool isFieldCode(const Word& word)
{
    return !word.quoted && word.text.size() == 2 && word.text[0] == u'%' && word.text[1] != u'%';
}

} // namespace

std::optional<QStringList> withAddress(const QString& exec, const QString& address)
{
    const std::optional<QList<Word>> split = words(unescapedValue(exec));
    if (!split || split->isEmpty() || isFieldCode(split->first()))
        return std::nullopt;
    QStringList arguments;
    bool tookAddress = false;
    for (const Word& word : *split) {
        // Field codes stand alone; a quoted word is taken as it is.
        if (isFieldCode(word) && (word.text == QLatin1String("%u") || word.text == QLatin1String("%U"))) {
            if (!tookAddress)
                arguments.append(address);
            tookAddress = true;
            continue;
        }
        if (isFieldCode(word))
            continue;
        arguments.append(word.quoted ? word.text : QString(word.text).replace(QLatin1String("%%"), QLatin1String("%")));
    }
    if (!tookAddress || arguments.first().isEmpty())
        return std::nullopt;
    return arguments;
}

} // namespace platform::x11::DesktopExec
