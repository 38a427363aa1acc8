#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform::x11 {

// The parts of a .desktop file's [Desktop Entry] group that name and picture an application.
struct DesktopEntry {
    QString id; // the file name without ".desktop"
    QString path;
    QString name; // in the first of the preferred languages that has one, else the plain Name
    QString icon;
    QString startupWmClass;
    QString exec;          // the command line, as the file writes it
    QStringList mimeTypes; // what the application opens, "x-scheme-handler/https" among them

    // Absent when the file cannot be read or has no [Desktop Entry] group. Names are taken in
    // the system's language.
    static std::optional<DesktopEntry> load(const QString& path);
    // `languages` in the order preferred, as locale names ("ja_JP", "ja").
    static std::optional<DesktopEntry> parse(const QString& path, const QByteArray& contents,
                                             const QStringList& languages);
    // The system's locale as desktop files name it: "ja_JP", then "ja".
    static QStringList systemLanguages();
};

} // namespace platform::x11
