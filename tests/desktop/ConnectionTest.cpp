#include "desktop/support/DesktopTest.h"

#include <atomic>
#include <thread>
#include <vector>

using platform::x11::Connection;

class ConnectionTest : public DesktopTest {};

// Threads open their connections on first use, so several may connect at the same
// moment. A ThreadSanitizer build reports a race here when connecting is not serialised.
TEST_F(ConnectionTest, ConnectionsOpenedOnSeveralThreadsAtOnceAllReachTheServer)
{
    constexpr int threadCount = 6;
    const QByteArray display = desktop().display();
    const xcb_window_t root = connection().root();
    std::atomic<int> connected{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back([&] {
            const auto opened = Connection::open(display);
            if (opened && opened->root() == root)
                ++connected;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(connected.load(), threadCount);
}
