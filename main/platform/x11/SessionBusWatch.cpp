#include "platform/x11/SessionBusWatch.h"

#include <QDBusConnection>

namespace platform::x11 {

namespace {
// The message the D-Bus library itself hands its program when the bus closed the connection.
const QString localPath = QStringLiteral("/org/freedesktop/DBus/Local");
const QString localInterface = QStringLiteral("org.freedesktop.DBus.Local");
const QString disconnectedSignal = QStringLiteral("Disconnected");
} // namespace

SessionBusWatch::SessionBusWatch(std::function<void()> lost, QObject* parent) : QObject(parent), lost_(std::move(lost))
{
    QDBusConnection::sessionBus().connect(QString(), localPath, localInterface, disconnectedSignal, this,
                                          SLOT(disconnected()));
}

void SessionBusWatch::disconnected() { lost_(); }

} // namespace platform::x11
