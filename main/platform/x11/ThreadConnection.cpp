#include "platform/x11/ThreadConnection.h"

#include <QByteArray>

#include <memory>

#include <poll.h>

namespace platform::x11::ThreadConnection {

namespace {
struct Held {
    std::unique_ptr<Connection> connection;
    QByteArray display;
};
// A server that went away has closed its end, which xcb notices only at the next request:
// by then a new server may carry the same display name.
bool serverLeft(const Connection& connection)
{
    pollfd watched{connection.fd(), POLLRDHUP, 0};
    return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR));
}
} // namespace

Connection* get()
{
    thread_local Held held;
    const QByteArray display = qgetenv("DISPLAY");
    if (!held.connection || held.connection->hasFailed() || held.display != display || serverLeft(*held.connection)) {
        held.connection = Connection::open(display);
        held.display = display;
    }
    return held.connection.get();
}

} // namespace platform::x11::ThreadConnection
