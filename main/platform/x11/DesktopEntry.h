#pragma once

#include <QString>

#include <optional>

namespace platform::x11 {

// The parts of a .desktop file's [Desktop Entry] group that name and picture an application.
struct DesktopEntry {
    QString id; // the file name without ".desktop"
    QString path;
    QString name;
    QString icon;
    QString startupWmClass;

    // Absent when the file cannot be read or has no [Desktop Entry] group.
    static std::optional<DesktopEntry> load(const QString& path);
    static std::optional<DesktopEntry> parse(const QString& path, const QByteArray& contents);
};

} // namespace platform::x11
