#pragma once

#include "platform/accessibility/Accessibility.h"
#include "platform/x11/EventPump.h"

#include <QHash>
#include <QList>
#include <QSet>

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
    // What the pump thread last saw of the process's windows.
    struct Seen {
        // The process of every listed window whose process is known; it never changes.
        QHash<xcb_window_t, pid_t> pids;
        QSet<xcb_window_t> windows;
        QHash<xcb_window_t, bool> hidden;
        xcb_window_t active = XCB_WINDOW_NONE;
    };
    struct Shared {
        std::mutex mutex;
        QList<Registration> registrations;
        ObserverCallback callback;
        // Off between unschedule and the next schedule: work already posted then delivers nothing.
        std::atomic<bool> scheduled{false};
    };

    void look(Connection& c, Seen& seen, bool announce);
    void notify(xcb_window_t window, const QString& notification);

    pid_t pid_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<RunLoopThread> thread_;
    std::unique_ptr<EventPump> pump_;
};

} // namespace platform::x11
