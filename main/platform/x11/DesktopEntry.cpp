/*
 * Turns the text of one desktop file into a DesktopEntry in a single pass over its lines. load()
 * adds the file access, the size limit and the system's languages; parse() works on the bytes
 * alone and uses the path only as text. Values are kept with their escapes still in them, and the
 * name is settled after the last line, so the order of the keys does not matter.
 */
#include "platform/x11/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace platform::x11 {

namespace {
// Desktop files are a few kilobytes; a larger one is not read.
constexpr qint64 kLargestFile = 256 * 1024;
const QByteArray kGroup = QByteArrayLiteral("[Desktop Entry]");
} // namespace

std::optional<DesktopEntry> DesktopEntry::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestFile)
        return std::nullopt;
    return parse(path, file.read(kLargestFile), systemLanguages());
}

QStringList DesktopEntry::systemLanguages()
{
    const QString locale = QLocale::system().name(); // "ja_JP"
    QStringList languages{locale};
    // A locale without an underscore, such as "C", gives a list of one.
    if (const qsizetype underscore = locale.indexOf(u'_'); underscore > 0)
        languages.append(locale.left(underscore));
    return languages;
}

std::optional<DesktopEntry> DesktopEntry::parse(const QString& path, const QByteArray& contents,
                                                const QStringList& languages)
{
    QString plainName;
    QString localizedName;
    // A lower rank is better. With {"ja_JP", "ja"} this starts at 2; Name[ja] has rank 1 and is
    // taken, Name[ja_JP] has rank 0 and replaces it, and a later Name[ja] is ignored.
    qsizetype nameRank = languages.size(); // the best language seen so far; none yet
    DesktopEntry entry;
    entry.path = path;
    // Only the last suffix is cut: "org.example.App.desktop" gives "org.example.App".
    entry.id = QFileInfo(path).completeBaseName();
    bool inGroup = false;
    bool sawGroup = false;
    for (const QByteArray& raw : contents.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Any other header ends the group, so the Name or Exec of a later group cannot
            // overwrite this one's.
            inGroup = line == kGroup;
            sawGroup |= inGroup;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inGroup || equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QString value = QString::fromUtf8(line.mid(equals + 1).trimmed());
        if (key == "Name") {
            plainName = value;
        } else if (key.startsWith("Name[") && key.endsWith(']')) {
            // Five characters go before the language and one after it: "Name[ja]" has 8, so mid(5,
            // 2) gives "ja".
            const qsizetype rank = languages.indexOf(QString::fromUtf8(key.mid(5, key.size() - 6)));
            if (rank >= 0 && rank < nameRank) {
                localizedName = value;
                nameRank = rank;
            }
        } else if (key == "Icon") {
            entry.icon = value;
        } else if (key == "StartupWMClass") {
            entry.startupWmClass = value;
        } else if (key == "Exec") {
            entry.exec = value;
        } else if (key == "MimeType") {
            entry.mimeTypes = value.split(u';', Qt::SkipEmptyParts);
        }
    }
    if (!sawGroup)
        return std::nullopt;
    entry.name = localizedName.isEmpty() ? plainName : localizedName;
    return entry;
}

} // namespace platform::x11
