#pragma once

#include "platform/accessibility/Accessibility.h"
#include "platform/x11/X11ObserverHub.h"
#include "platform/x11/atspi/AtspiEventHub.h"

#include <QList>

#include <atomic>
#include <memory>
#include <mutex>

namespace platform::x11 {

// Turns X events about one process's windows into accessibility notifications: a window
// managed (created), the active window changed (focused and main window), a window gone
// (destroyed), its title changed, iconified or shown again (miniaturized, deminiaturized).
// A notification registered on the application element is sent for each of its windows.
// The AT-SPI events of the elements inside its windows come as notifications too: a tab
// selected or unselected (value changed), a selection changed within an element (selected
// children changed, also heard on the window and the application), a name changed (title
// changed) and an element gone (destroyed).
class X11Observer : public AXObserver {
public:
    X11Observer(pid_t pid, ObserverCallback callback);
    ~X11Observer() override;

    AXError add(const Element& element, const QString& notification, std::optional<uint64_t> refcon) override;
    AXError remove(const Element& element, const QString& notification) override;
    void schedule(const std::shared_ptr<RunLoopThread>& thread) override;
    void unschedule() override;

private:
    struct Registration {
        Element element;
        QString notification;
        std::optional<uint64_t> refcon;
    };
    struct Shared {
        std::mutex mutex;
        QList<Registration> registrations;
        ObserverCallback callback;
        // Off between unschedule and the next schedule: work already posted then delivers nothing.
        std::atomic<bool> scheduled{false};
    };
    class Follower;
    class AtspiFollower;

    // Hands `notification` about `element` to every registration that `matches` accepts, on
    // the observer's thread.
    static void deliver(const std::shared_ptr<Shared>& shared, const std::shared_ptr<RunLoopThread>& thread,
                        const Element& element, const QString& notification,
                        const std::function<bool(const Element& registered)>& matches);

    pid_t pid_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<X11ObserverHub> hub_;
    std::shared_ptr<Follower> follower_;
    std::shared_ptr<atspi::AtspiEventHub> atspiHub_;
    std::shared_ptr<AtspiFollower> atspiFollower_;
};

} // namespace platform::x11
