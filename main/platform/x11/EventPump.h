#pragma once

#include "platform/x11/Connection.h"
#include "platform/x11/WindowEvent.h"

#include <QList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::x11 {

// A thread of its own that waits on its own X connection and hands the window events to
// `handler`, on that thread, all those that arrived together at once: one change of the
// desktop often comes as several notices (a switch changes the active window and the
// stacking), and is then looked at once. `start` runs there first, before any event, to
// select what to watch; start() returns after it. Stopping (or destroying) the pump ends
// the thread.
class EventPump {
public:
    using Handler = std::function<void(Connection&, const QList<WindowEvent>&)>;
    using Start = std::function<void(Connection&)>;

    // Null when the display cannot be reached.
    static std::unique_ptr<EventPump> start(Start start, Handler handler);
    ~EventPump();

    // Runs `work` on the pump's thread after the events read so far and waits for it;
    // false (and `work` never runs) once the pump has stopped on a failed connection.
    bool sync(const Start& work);

private:
    EventPump(std::unique_ptr<Connection> connection, int wakeFd);
    void run(const Handler& handler);
    // Runs the work handed over by sync(); false when the pump is being stopped.
    bool runWork();
    void finish();

    std::unique_ptr<Connection> connection_;
    int wakeFd_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::deque<std::function<void()>> work_;
    bool finished_ = false;
    std::thread thread_;
};

} // namespace platform::x11
