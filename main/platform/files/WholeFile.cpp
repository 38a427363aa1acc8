#include "platform/files/WholeFile.h"

#include <QSaveFile>

namespace platform::WholeFile {

std::optional<Failure> write(const QString& path, const QByteArray& contents, QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    // Unbuffered, so that every write answers for itself: a buffered one that fails when the
    // buffer is flushed at commit() is not told to the save file, which then puts a cut-off
    // file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Failure{file.error(), file.errorString()};
    file.setPermissions(permissions);
    // A disk that fills up takes part of a write and then refuses the rest.
    for (qsizetype done = 0; done < contents.size();) {
        const qint64 written = file.write(contents.constData() + done, contents.size() - done);
        if (written <= 0) {
            const Failure failure{file.error(), file.errorString()};
            file.cancelWriting();
            return failure;
        }
        done += written;
    }
    if (!file.commit())
        return Failure{file.error(), file.errorString()};
    return std::nullopt;
}

} // namespace platform::WholeFile
