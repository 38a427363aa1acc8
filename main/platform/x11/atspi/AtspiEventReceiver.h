#pragma once

#include <QDBusMessage>
#include <QObject>

#include <functional>

namespace platform::x11::atspi {

// Takes the accessibility bus's event signals, and the hub's tasks, on the thread it lives on.
class AtspiEventReceiver : public QObject {
    Q_OBJECT
public:
    explicit AtspiEventReceiver(std::function<void(const QDBusMessage&)> handler) : handler_(std::move(handler)) {}

    bool event(QEvent* event) override;

public Q_SLOTS:
    void receive(const QDBusMessage& message);

private:
    std::function<void(const QDBusMessage&)> handler_;
};

} // namespace platform::x11::atspi
