#pragma once

#include "platform/dispatch/Dispatcher.h"
#include "platform/dispatch/TimerHeap.h"

#include <QList>

#include <chrono>
#include <mutex>
#include <thread>

// Real-time dispatch for desktop tests: work for any queue, from any thread, is kept
// until the test's thread runs it while it waits (see VirtualDesktop::waitUntil). An
// eventfd wakes that wait when work arrives, delayed work once it falls due.
class DesktopDispatcher : public platform::Dispatcher {
public:
    DesktopDispatcher();
    ~DesktopDispatcher() override;

    int wakeFd() const { return wakeFd_; }
    // Runs the work posted so far; true when there was some.
    bool runPending();

    platform::Queue& main() override;
    std::shared_ptr<platform::Queue> serial(const QString& label, platform::Qos) override;
    std::shared_ptr<platform::Queue> concurrent(const QString& label, platform::Qos) override;
    platform::Queue& global(platform::Qos) override;
    std::shared_ptr<platform::RunLoopThread> thread(const QString& name, platform::Qos) override;
    std::unique_ptr<platform::Semaphore> semaphore(int initial) override;
    platform::Clock& clock() override { return clock_; }
    bool isMainThread() const override;

    void post(platform::Task task);

private:
    class TestQueue;
    class SteadyClock : public platform::Clock {
    public:
        platform::Seconds monotonic() const override;
        platform::Seconds wall() const override;
    };

    int wakeFd_;
    std::mutex mutex_;
    QList<platform::Task> pending_;
    std::shared_ptr<TestQueue> main_;
    SteadyClock clock_;
    platform::TimerHeap timers_;
    std::thread::id owner_;
};
