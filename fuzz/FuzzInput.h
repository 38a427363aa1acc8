#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// The fuzzer's bytes in the forms the targets read.
namespace FuzzInput {

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Invalid UTF-8 included: other programs' texts arrive undecoded.
inline QString text(const uint8_t* data, size_t size) { return QString::fromUtf8(bytes(data, size)); }

// A folder of its own for the whole run, emptied before each input is written into it.
class Folder {
public:
    QString write(const QString& name, const QByteArray& contents)
    {
        QDir dir(dir_.path());
        for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden))
            dir.remove(entry);
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(contents);
        return path;
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

} // namespace FuzzInput
