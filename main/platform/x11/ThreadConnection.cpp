#include "platform/x11/ThreadConnection.h"

#include <QByteArray>

#include <memory>

namespace platform::x11::ThreadConnection {

namespace {
struct Held {
    std::unique_ptr<Connection> connection;
    QByteArray display;
};
} // namespace

Connection* get()
{
    thread_local Held held;
    const QByteArray display = qgetenv("DISPLAY");
    if (!held.connection || held.connection->hasFailed() || held.display != display) {
        held.connection = Connection::open(display);
        held.display = display;
    }
    return held.connection.get();
}

} // namespace platform::x11::ThreadConnection
