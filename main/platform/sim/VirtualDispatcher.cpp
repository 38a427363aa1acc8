/*
 * Runs queues, timers and threads on the caller's thread from one agenda sorted by due time.
 * Posting adds an entry; advancing, idling or waiting on a semaphore takes entries out and runs
 * them, setting the clock to each due time. Tasks may nest, because a sync or a wait inside a task
 * runs further entries before it returns.
 */
#include "platform/sim/VirtualDispatcher.h"

namespace platform::sim {

class VirtualDispatcher::VirtualClock final : public Clock {
public:
    explicit VirtualClock(const VirtualDispatcher& owner) : owner_(owner) {}
    Seconds monotonic() const override { return owner_.monotonic_; }
    Seconds wall() const override { return owner_.monotonic_ + owner_.wallOffset_; }

private:
    const VirtualDispatcher& owner_;
};

class VirtualDispatcher::VirtualQueue final : public RunLoopThread,
                                              public std::enable_shared_from_this<VirtualQueue> {
public:
    VirtualQueue(VirtualDispatcher& owner, QString label) : owner_(owner), label_(std::move(label)) {}

    QString label() const override { return label_; }
    // The agenda entry shares ownership of the queue, so the queue outlives its last outside
    // holder until the task has run.
    void async(Task task) override { owner_.post(shared_from_this(), 0, std::move(task), WorkItem()); }
    WorkItem asyncAfter(Seconds delay, Task task) override
    {
        WorkItem item;
        owner_.post(shared_from_this(), delay, std::move(task), item);
        return item;
    }
    void sync(Task task) override
    {
        // Work of this queue that is already due runs before the task, keeping posting order;
        // later timers stay on the agenda.
        owner_.runPendingOf(this);
        owner_.runEntry(shared_from_this(), task);
    }
    bool isCurrent() const override { return owner_.current_ == this; }

private:
    VirtualDispatcher& owner_;
    QString label_;
};

class VirtualSemaphore final : public Semaphore {
public:
    VirtualSemaphore(VirtualDispatcher& owner, int initial) : owner_(owner), count_(initial) {}
    void signal() override { ++count_; }
    bool wait(Seconds timeout) override
    {
        const Seconds deadline = owner_.now() + timeout;
        // Runs due work instead of blocking, one entry at a time, since any of these tasks may
        // signal.
        while (count_ <= 0) {
            if (!owner_.runNextDueBy(deadline)) {
                // Nothing is left to run by the deadline, so time moves there: a wait of 2 begun
                // at 1000 fails at 1002.
                owner_.advance(deadline - owner_.now());
                if (count_ <= 0)
                    return false;
            }
        }
        --count_;
        return true;
    }

private:
    VirtualDispatcher& owner_;
    int count_;
};

// monotonic_ is declared before wallOffset_ and already holds 1000 here, so the default start
// gives an offset of 1,799,999,000.
VirtualDispatcher::VirtualDispatcher(Seconds wallStart)
    : wallOffset_(wallStart - monotonic_), clock_(std::make_unique<VirtualClock>(*this))
{
    // Made in the body because makeQueue() writes to created_, which is constructed after main_.
    main_ = makeQueue(QStringLiteral("main"), Qos::userInteractive);
}

VirtualDispatcher::~VirtualDispatcher() = default;

std::shared_ptr<VirtualDispatcher::VirtualQueue> VirtualDispatcher::makeQueue(const QString& label, Qos qos)
{
    // A repeated label replaces the recorded qos, though each call makes a separate queue.
    created_.insert(label, qos);
    return std::make_shared<VirtualQueue>(*this, label);
}

Queue& VirtualDispatcher::main() { return *main_; }

std::shared_ptr<Queue> VirtualDispatcher::serial(const QString& label, Qos qos) { return makeQueue(label, qos); }

std::shared_ptr<Queue> VirtualDispatcher::concurrent(const QString& label, Qos qos) { return makeQueue(label, qos); }

Queue& VirtualDispatcher::global(Qos qos)
{
    // A first request inserts a null pointer, filled below so that later calls get the same queue.
    auto& queue = globals_[static_cast<int>(qos)];
    if (!queue)
        queue = makeQueue(QStringLiteral("global.%1").arg(static_cast<int>(qos)), qos);
    return *queue;
}

std::shared_ptr<RunLoopThread> VirtualDispatcher::thread(const QString& name, Qos qos) { return makeQueue(name, qos); }

std::unique_ptr<Semaphore> VirtualDispatcher::semaphore(int initial) { return std::make_unique<VirtualSemaphore>(*this, initial); }

Clock& VirtualDispatcher::clock() { return *clock_; }

// With no task running, the test itself counts as the main thread.
bool VirtualDispatcher::isMainThread() const { return current_ == nullptr || current_ == main_.get(); }

void VirtualDispatcher::post(const std::shared_ptr<VirtualQueue>& queue, Seconds delay, Task task, WorkItem item)
{
    // The sequence number breaks ties: two tasks due at 1000 run in posting order. A negative
    // delay counts as zero.
    agenda_.emplace(Key{monotonic_ + std::max(0.0, delay), sequence_++}, Entry{queue, std::move(task), std::move(item)});
}

void VirtualDispatcher::runEntry(const std::shared_ptr<VirtualQueue>& queue, const Task& task)
{
    // Restored afterwards, so an outer task is current again once a nested one ends.
    VirtualQueue* previous = current_;
    current_ = queue.get();
    task();
    current_ = previous;
}

bool VirtualDispatcher::runNextDueBy(Seconds limit)
{
    while (!agenda_.empty() && agenda_.begin()->first.first <= limit) {
        // Taken out before running, since the task may itself change the agenda.
        auto node = agenda_.extract(agenda_.begin());
        if (node.mapped().item.isCancelled())
            continue;
        // An overdue entry must not turn the clock back.
        monotonic_ = std::max(monotonic_, node.key().first);
        runEntry(node.mapped().queue, node.mapped().task);
        return true;
    }
    return false;
}

void VirtualDispatcher::runPendingOf(const VirtualQueue* queue)
{
    for (auto it = agenda_.begin(); it != agenda_.end() && it->first.first <= monotonic_;) {
        if (it->second.queue.get() != queue) {
            ++it;
            continue;
        }
        Entry entry = std::move(it->second);
        agenda_.erase(it);
        if (!entry.item.isCancelled())
            runEntry(entry.queue, entry.task);
        // The task may have added or removed entries, so the scan starts over rather than trust an
        // old iterator.
        it = agenda_.begin();
    }
}

void VirtualDispatcher::runUntilIdle()
{
    while (runNextDueBy(monotonic_)) {
    }
}

void VirtualDispatcher::advance(Seconds seconds)
{
    const Seconds target = monotonic_ + std::max(0.0, seconds);
    while (runNextDueBy(target)) {
    }
    // A task may have advanced time beyond the target already; the later time stands.
    monotonic_ = std::max(monotonic_, target);
}

void VirtualDispatcher::jumpWallClock(Seconds seconds) { wallOffset_ += seconds; }

Seconds VirtualDispatcher::now() const { return monotonic_; }

QString VirtualDispatcher::currentLabel() const { return current_ ? current_->label() : QString(); }

int VirtualDispatcher::pendingCount() const
{
    int count = 0;
    // Cancelled entries stay on the agenda until they are reached, so they are skipped here.
    for (const auto& [key, entry] : agenda_)
        count += entry.item.isCancelled() ? 0 : 1;
    return count;
}

QHash<QString, Qos> VirtualDispatcher::createdQueues() const { return created_; }

} // namespace platform::sim
