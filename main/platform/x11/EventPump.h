#pragma once

#include "platform/x11/Connection.h"
#include "platform/x11/WindowEvent.h"

#include <functional>
#include <memory>
#include <thread>

namespace platform::x11 {

// A thread of its own that waits on its own X connection and hands every window event to
// `handler`, on that thread. `start` runs there first, before any event, to select what to
// watch; start() returns after it. Stopping (or destroying) the pump ends the thread.
class EventPump {
public:
    using Handler = std::function<void(Connection&, const WindowEvent&)>;
    using Start = std::function<void(Connection&)>;

    // Null when the display cannot be reached.
    static std::unique_ptr<EventPump> start(Start start, Handler handler);
    ~EventPump();

private:
    EventPump(std::unique_ptr<Connection> connection, int wakeFd);
    void run(const Handler& handler);

    std::unique_ptr<Connection> connection_;
    int wakeFd_;
    std::thread thread_;
};

} // namespace platform::x11
