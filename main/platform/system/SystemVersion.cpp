/*
 * Describes the machine through two sources: the key and value lines of an os-release file, and
 * the kernel's uname answer. The file is parsed into a map afresh on each call, and systemName
 * tries ever less specific answers from it until one is not empty. Nothing is kept between calls,
 * and failures end in a substitute text, not an error.
 */
#include "platform/system/SystemVersion.h"

#include <QFile>
#include <QHash>

#include <sys/utsname.h>

namespace platform::SystemVersion {

namespace {

// One value of a shell-style assignment: quotes removed, backslash escapes resolved.
QString unquoted(const QString& value)
{
    QString text = value.trimmed();
    // The length test keeps a lone quote character from counting as both ends of a pair.
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front())
        text = text.mid(1, text.size() - 2);
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The character after a backslash is taken literally, so a\"b becomes a"b. A backslash at
        // the very end has nothing to escape and stays.
        if (text[i] == u'\\' && i + 1 < text.size())
            ++i;
        result += text[i];
    }
    return result;
}

QHash<QString, QString> readOsRelease(const QString& path)
{
    QHash<QString, QString> fields;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fields;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype equals = line.indexOf(u'=');
        // Position -1 means no equals sign and 0 means an empty key; both are skipped along with
        // comment lines.
        if (line.startsWith(u'#') || equals <= 0)
            continue;
        // Only the first equals sign splits, so a value may contain more of them; a repeated key
        // keeps its last value.
        fields.insert(line.left(equals), unquoted(line.mid(equals + 1)));
    }
    return fields;
}

QString kernel()
{
    utsname name{};
    if (uname(&name) != 0)
        return QStringLiteral("Linux");
    return QString::fromLocal8Bit(name.sysname) + u' ' + QString::fromLocal8Bit(name.release);
}

} // namespace

QString architecture()
{
    utsname name{};
    if (uname(&name) != 0)
        return QStringLiteral("?");
    return QString::fromLocal8Bit(name.machine);
}

QString systemName(const QString& path)
{
    QHash<QString, QString> fields = readOsRelease(path);
    // Only the default path has a second place to look. A caller's own file that is missing or
    // empty leads straight to the kernel's name.
    if (fields.isEmpty() && path == osReleasePath)
        fields = readOsRelease(fallbackOsReleasePath);
    if (const QString pretty = fields.value(QStringLiteral("PRETTY_NAME")); !pretty.isEmpty())
        return pretty;
    const QString name = fields.value(QStringLiteral("NAME"));
    // Trimming removes the space left over when there is no VERSION_ID.
    if (!name.isEmpty())
        return (name + u' ' + fields.value(QStringLiteral("VERSION_ID"))).trimmed();
    return kernel();
}

} // namespace platform::SystemVersion
