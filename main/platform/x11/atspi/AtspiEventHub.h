#pragma once

#include "platform/x11/atspi/AtspiEvent.h"

#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QThread>

#include <memory>
#include <mutex>
#include <optional>

namespace platform::x11::atspi {

class AtspiEventReceiver;

// One thread and one connection to the accessibility bus, listening for the events every
// observer needs (selection, names, removals) and handing each follower those of its process.
class AtspiEventHub {
public:
    // Called on the hub's thread only, from follow() until remove() returns.
    class Follower {
    public:
        explicit Follower(pid_t pid) : pid(pid) {}
        virtual ~Follower() = default;
        virtual void heard(const AtspiEvent& event) = 0;
        const pid_t pid;
    };

    // The hub of the session's accessibility bus (made anew when there is none, or when the
    // bus changed), which from now on tells `follower` its process's events. Null when there
    // is no accessibility bus to listen to.
    static std::shared_ptr<AtspiEventHub> follow(const std::shared_ptr<Follower>& follower);
    // Returns once the follower will hear nothing more.
    void remove(const std::shared_ptr<Follower>& follower);
    ~AtspiEventHub();

    // The events listened for, by the names applications are told (so that they send them).
    static const QStringList& eventNames();
    // The event a signal of the bus stands for; absent for the others.
    static std::optional<AtspiEvent> eventOf(const QDBusMessage& message, pid_t pid);

private:
    explicit AtspiEventHub(const QString& address) : address_(address) {}
    // False when the bus could not be listened to.
    bool start();
    void receive(const QDBusMessage& message);

    const QString address_;
    QString connectionName_;
    QThread thread_;
    AtspiEventReceiver* receiver_ = nullptr;
    std::mutex mutex_;
    QList<std::shared_ptr<Follower>> followers_;
};

} // namespace platform::x11::atspi
