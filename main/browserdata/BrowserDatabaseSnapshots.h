#pragma once

#include "platform/Shared.h"
#include "platform/dispatch/Dispatcher.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace BrowserDatabase {
class SnapshotConnection;
}

// Private copies of databases that a running browser keeps locked. A locked file is
// remembered for a while so that the next reads go straight to its copy, and a copy is
// reused while it is young.
namespace BrowserDatabase::Snapshots {

// How long a file counts as locked, and how long a copy is reused.
constexpr platform::Seconds maxAge = 30;
// A database or log larger than this is not copied.
constexpr int64_t sizeCap = int64_t(512) << 20;
inline const QString folderName = QStringLiteral("Pavrelle-browser-snapshots");

// The snapshot folder, inside the user's private temporary folder.
QString folder();
// Forgets every copy and deletes the snapshot folder.
void removeAll();
bool isLocked(const QString& path);
void noteLocked(const QString& path);
// A copy of the database (with its log) that is young enough, made when needed, with the
// connection that reads it; none when no copy could be made.
std::shared_ptr<SnapshotConnection> copy(const QString& path);

} // namespace BrowserDatabase::Snapshots
