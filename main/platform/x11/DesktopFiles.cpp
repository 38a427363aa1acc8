/*
 * Loads the desktop files of the given folders into hashes at construction and matches windows
 * against them afterwards. Two hashes lead from a lower-case name to an id, and byId_ leads from
 * the id to the entry, so a match by window class takes two steps. Only find() goes back to the
 * disk, for a file the launcher named.
 */
#include "platform/x11/DesktopFiles.h"

#include <QDir>

namespace platform::x11 {

DesktopFiles::DesktopFiles(const QStringList& applicationFolders)
{
    for (const QString& folder : applicationFolders) {
        const QDir dir(folder);
        // Only files directly in the folder are listed; subfolders are not entered.
        for (const QString& name : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable)) {
            auto entry = DesktopEntry::load(dir.filePath(name));
            // Skipping here, before any insert, keeps a file hidden by an earlier folder out of
            // the two name hashes as well.
            if (!entry || byId_.contains(entry->id))
                continue;
            if (!entry->startupWmClass.isEmpty())
                byWmClass_.insert(entry->startupWmClass.toLower(), entry->id);
            byLowerId_.insert(entry->id.toLower(), entry->id);
            byId_.insert(entry->id, *entry);
        }
    }
}

QStringList DesktopFiles::dataFolders()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset variable and an empty one both lead to the default.
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    return QStringList{home} + dirs.split(u':', Qt::SkipEmptyParts);
}

QStringList DesktopFiles::standardFolders()
{
    QStringList folders;
    for (const QString& data : dataFolders())
        folders.append(data + QStringLiteral("/applications"));
    return folders;
}

std::optional<DesktopEntry> DesktopFiles::byId(const QString& id) const
{
    if (auto it = byId_.constFind(id); it != byId_.constEnd())
        return *it;
    return std::nullopt;
}

QList<DesktopEntry> DesktopFiles::entries() const
{
    QStringList ids = byId_.keys();
    // QHash keeps its keys in no dependable order, so they are sorted here.
    ids.sort();
    QList<DesktopEntry> sorted;
    for (const QString& id : ids)
        sorted.append(byId_.value(id));
    return sorted;
}

std::optional<DesktopEntry> DesktopFiles::find(const std::optional<QString>& launchedFile,
                                               const std::optional<WmClass>& wmClass) const
{
    // A named file that does not load is no failure; the search goes on with the window's class.
    if (launchedFile && !launchedFile->isEmpty()) {
        if (auto entry = DesktopEntry::load(*launchedFile))
            return entry;
    }
    if (!wmClass)
        return std::nullopt;
    for (const QString& name : {wmClass->className, wmClass->instance}) {
        if (auto it = byWmClass_.constFind(name.toLower()); it != byWmClass_.constEnd())
            return byId(*it);
    }
    // Here the instance goes first: for instance "mail" and class "Suite", mail.desktop wins over
    // suite.desktop.
    for (const QString& name : {wmClass->instance, wmClass->className}) {
        if (auto it = byLowerId_.constFind(name.toLower()); it != byLowerId_.constEnd())
            return byId(*it);
    }
    return std::nullopt;
}

} // namespace platform::x11
