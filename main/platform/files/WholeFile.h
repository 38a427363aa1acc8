#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace platform {

// Writes a file whole or not at all: the contents go to a new file beside it, which takes
// its place only once every byte is on disk. A failure (a full disk, a read-only folder)
// leaves the file that was there as it was.
namespace WholeFile {

struct Failure {
    QFileDevice::FileError error;
    QString text; // in the file system's words
};

// What went wrong; absent when the file was written.
std::optional<Failure> write(const QString& path, const QByteArray& contents, QFileDevice::Permissions permissions);

} // namespace WholeFile

} // namespace platform
