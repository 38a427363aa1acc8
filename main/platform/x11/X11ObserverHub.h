#pragma once

#include "platform/x11/EventPump.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <memory>
#include <mutex>

namespace platform::x11 {

// One thread and X connection watching the desktop for every process observed: each
// change is looked at once, and each follower hears what became of its process's windows.
class X11ObserverHub {
public:
    // What a look found: the process of every listed window whose process is known (it
    // never changes), each followed process's existing windows with whether each is hidden,
    // and the active window.
    struct Desktop {
        QHash<xcb_window_t, pid_t> pids;
        QHash<pid_t, QHash<xcb_window_t, bool>> windows;
        // Of the same windows, the window each is transient for (none when it is not).
        QHash<pid_t, QHash<xcb_window_t, xcb_window_t>> transientFor;
        xcb_window_t active = XCB_WINDOW_NONE;
    };
    // Called on the hub's thread only, from its first look until remove() returns.
    class Follower {
    public:
        explicit Follower(pid_t pid) : pid(pid) {}
        virtual ~Follower() = default;
        // After every look; `announce` is false for the first one, which only notes what is there.
        virtual void looked(const Desktop& desktop, bool announce) = 0;
        virtual void titleChanged(xcb_window_t window) = 0;
        const pid_t pid;
    };

    // Hands `follower` a fresh first look, taken after this call began, and every later one,
    // from the hub of $DISPLAY (made anew when there is none or its server went away). The
    // hub lasts while someone holds it; null, and the follower hears nothing, when the
    // display cannot be reached.
    static std::shared_ptr<X11ObserverHub> follow(const std::shared_ptr<Follower>& follower);
    // Returns once the follower will hear nothing more.
    void remove(const std::shared_ptr<Follower>& follower);
    // The process of every listed window whose process the hub of $DISPLAY knows, as of its
    // last look; empty when no hub runs or its server went away. Any thread.
    static QHash<xcb_window_t, pid_t> knownProcesses();

private:
    explicit X11ObserverHub(const QByteArray& display) : display_(display) {}
    // Null when the display cannot be reached.
    static std::shared_ptr<X11ObserverHub> start(const QByteArray& display);
    // False when the connection failed: the follower was not taken on.
    bool add(const std::shared_ptr<Follower>& follower);
    // False, keeping the last look, when the connection failed. The windows of processes in
    // `reread` are read again, those of other followed processes kept from the last look.
    bool look(Connection& c, const QSet<pid_t>& reread);
    QSet<pid_t> followedProcesses() const;
    void tell(const Follower* fresh = nullptr) const;

    const QByteArray display_;
    // The processes of the last look, for other threads.
    mutable std::mutex knownLock_;
    QHash<xcb_window_t, pid_t> known_;
    // The hub's thread only.
    QList<std::shared_ptr<Follower>> followers_;
    Desktop desktop_;
    QSet<xcb_window_t> watched_;
    // Last, so it is stopped first: its thread uses everything above.
    std::unique_ptr<EventPump> pump_;
};

} // namespace platform::x11
