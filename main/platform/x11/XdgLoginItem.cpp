#include "platform/x11/XdgLoginItem.h"

#include "platform/files/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace platform::x11 {

namespace {
// A value of the entry's Exec key: the path quoted as the desktop entry format asks.
QString quotedExec(const QString& program)
{
    QString escaped;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    // A literal percent sign is written twice in Exec.
    escaped.replace(u'%', QStringLiteral("%%"));
    // Backslashes are escaped once more by the string rules of the file format.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    return u'"' + escaped + u'"';
}
} // namespace

XdgLoginItem::XdgLoginItem(QString autostartFolder, QString program)
    : folder_(std::move(autostartFolder)), program_(std::move(program))
{
}

QString XdgLoginItem::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString XdgLoginItem::entryPath() const { return folder_ + u'/' + entryName; }

LoginItem::Status XdgLoginItem::status() const
{
    return QFile::exists(entryPath()) ? Status::enabled : Status::notRegistered;
}

std::optional<QString> XdgLoginItem::registerItem()
{
    if (!QDir().mkpath(folder_))
        return QStringLiteral("The folder %1 cannot be made.").arg(folder_);
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Pavrelle\nExec=%1\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(quotedExec(program_));
    const auto failure = WholeFile::write(entryPath(), entry.toUtf8(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                          | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (failure)
        return failure->text;
    return std::nullopt;
}

std::optional<QString> XdgLoginItem::unregisterItem()
{
    QFile file(entryPath());
    if (file.exists() && !file.remove())
        return file.errorString();
    return std::nullopt;
}

} // namespace platform::x11
