#pragma once

#include <QObject>

#include <functional>

namespace platform::x11 {

// Tells when the session bus has gone away (its daemon ended, as at the session's end).
class SessionBusWatch final : public QObject {
    Q_OBJECT
public:
    // Calls `lost` on the main thread once the bus has closed the connection, for as long
    // as this object lives; never when there was no session bus to begin with.
    SessionBusWatch(std::function<void()> lost, QObject* parent);

private Q_SLOTS:
    void disconnected();

private:
    std::function<void()> lost_;
};

} // namespace platform::x11
