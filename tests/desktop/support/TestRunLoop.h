#pragma once

#include "platform/dispatch/Dispatcher.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// A run-loop thread for desktop tests: runs posted tasks one at a time, in order.
class TestRunLoop final : public platform::RunLoopThread {
public:
    explicit TestRunLoop(QString label);
    // Runs what was posted before, then ends the thread.
    ~TestRunLoop() override;

    QString label() const override { return label_; }
    void async(platform::Task task) override;
    platform::WorkItem asyncAfter(platform::Seconds delay, platform::Task task) override;
    void sync(platform::Task task) override;
    bool isCurrent() const override { return std::this_thread::get_id() == thread_.get_id(); }

private:
    struct Timed {
        std::chrono::steady_clock::time_point due;
        platform::Task task;
    };
    void run();

    QString label_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<platform::Task> tasks_;
    std::deque<Timed> timed_;
    bool stopping_ = false;
    std::thread thread_;
};
