#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Folders and files of this user's only, for copies of browser data and fetched icons.
namespace PrivateFiles {

constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;

// Makes the folder when missing; true when it is a folder, not a link, this user's own
// and closed to others.
bool makeFolder(const QString& path);
// Replaces the file with the bytes at once: a reader sees the old file or the new one whole.
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace PrivateFiles
