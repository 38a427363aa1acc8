#pragma once

#include "platform/dispatch/Dispatcher.h"

#include <QHash>

#include <map>
#include <memory>

namespace platform::sim {

// Dispatch in virtual time for tests: every queue, timer and thread runs on the
// test's own thread, in due-time order (posting order for equal times), and time
// moves only when the test moves it.
class VirtualDispatcher final : public Dispatcher {
public:
    explicit VirtualDispatcher(Seconds wallStart = 1'800'000'000.0);
    ~VirtualDispatcher() override;

    Queue& main() override;
    std::shared_ptr<Queue> serial(const QString& label, Qos qos) override;
    std::shared_ptr<Queue> concurrent(const QString& label, Qos qos) override;
    Queue& global(Qos qos) override;
    std::shared_ptr<RunLoopThread> thread(const QString& name, Qos qos) override;
    std::unique_ptr<Semaphore> semaphore(int initial) override;
    Clock& clock() override;
    bool isMainThread() const override;

    // Runs everything that is due now, including work that it posts for now.
    void runUntilIdle();
    // Moves time forward by `seconds`, running work as it falls due.
    void advance(Seconds seconds);
    // Moves only the wall clock (a user changing the date); the monotonic clock stays.
    void jumpWallClock(Seconds seconds);

    Seconds now() const;
    // Label of the queue whose task is running; empty while the test itself runs.
    QString currentLabel() const;
    // Work scheduled and not yet run or cancelled.
    int pendingCount() const;
    // Labels of every queue and thread created so far, with their quality of service.
    QHash<QString, Qos> createdQueues() const;

    class VirtualQueue;
    void post(const std::shared_ptr<VirtualQueue>& queue, Seconds delay, Task task, WorkItem item);
    void runPendingOf(const VirtualQueue* queue);
    bool runNextDueBy(Seconds limit);
    void runEntry(const std::shared_ptr<VirtualQueue>& queue, const Task& task);

private:
    struct Entry {
        std::shared_ptr<VirtualQueue> queue;
        Task task;
        WorkItem item;
    };
    using Key = std::pair<Seconds, uint64_t>;

    class VirtualClock;

    std::shared_ptr<VirtualQueue> makeQueue(const QString& label, Qos qos);

    std::map<Key, Entry> agenda_;
    uint64_t sequence_ = 0;
    Seconds monotonic_ = 1000.0;
    Seconds wallOffset_;
    std::unique_ptr<VirtualClock> clock_;
    std::shared_ptr<VirtualQueue> main_;
    QHash<int, std::shared_ptr<VirtualQueue>> globals_;
    QHash<QString, Qos> created_;
    VirtualQueue* current_ = nullptr;
};

} // namespace platform::sim
