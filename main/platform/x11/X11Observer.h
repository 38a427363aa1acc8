#pragma once

#include "platform/accessibility/Accessibility.h"
#include "platform/x11/X11ObserverHub.h"

#include <QList>

#include <atomic>
#include <memory>
#include <mutex>

namespace platform::x11 {

// Turns X events about one process's windows into accessibility notifications: a window
// managed (created), the active window changed (focused and main window), a window gone
// (destroyed), its title changed, iconified or shown again (miniaturized, deminiaturized).
// A notification registered on the application element is sent for each of its windows.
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

    pid_t pid_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<X11ObserverHub> hub_;
    std::shared_ptr<Follower> follower_;
};

} // namespace platform::x11
