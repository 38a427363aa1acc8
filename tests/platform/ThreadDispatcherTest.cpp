#include "platform/dispatch/CurrentThread.h"
#include "platform/dispatch/ThreadDispatcher.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

using platform::Qos;
using platform::Seconds;

namespace {

// Every wait in these tests ends as soon as its event happens; the deadline only
// bounds a failing run.
constexpr Seconds deadline = 10.0;

QByteArray currentThreadName()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// Values appended from several threads.
template <class T>
class Record {
public:
    void add(T value)
    {
        std::lock_guard lock(mutex_);
        values_.push_back(std::move(value));
    }
    std::vector<T> values() const
    {
        std::lock_guard lock(mutex_);
        return values_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<T> values_;
};

} // namespace

class ThreadDispatcherTest : public ::testing::Test {
protected:
    // Runs the Qt event loop of the main thread until `done` or the deadline.
    bool runMainLoopUntil(const std::function<bool()>& done)
    {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        poll.start(1);
        QTimer::singleShot(static_cast<int>(deadline * 1000), &loop, &QEventLoop::quit);
        if (!done())
            loop.exec();
        return done();
    }

    platform::ThreadDispatcher dispatcher;
};

TEST_F(ThreadDispatcherTest, SerialQueueRunsInPostingOrderOnOneNamedThread)
{
    auto queue = dispatcher.serial("Pavrelle.browser-navigation", Qos::userInitiated);
    Record<int> order;
    Record<std::thread::id> threads;
    QByteArray name;
    for (int i = 0; i < 200; ++i)
        queue->async([&, i] {
            order.add(i);
            threads.add(std::this_thread::get_id());
        });
    queue->sync([&] { name = currentThreadName(); });

    std::vector<int> expected(200);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order.values(), expected);
    const auto ids = threads.values();
    EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), [&](auto id) { return id == ids.front(); }));
    EXPECT_NE(ids.front(), std::this_thread::get_id());
    EXPECT_EQ(name, "Pavrelle.browse");
    EXPECT_EQ(queue->label(), "Pavrelle.browser-navigation");
}

TEST_F(ThreadDispatcherTest, ThreadNamesAreCutTo15BytesAtACharacterBoundary)
{
    const std::pair<QString, QByteArray> cases[] = {
        {"Pavrelle.AX", "Pavrelle.AX"},
        {"Pavrelle.EventTap", "Pavrelle.EventT"},
        {"Pavrelle.abcd日本", "Pavrelle.abcd"},
        {"Pavrelle.ééé", "Pavrelle.ééé"},
        {"", ""},
    };
    for (const auto& [label, expected] : cases)
        EXPECT_EQ(platform::CurrentThread::systemName(label), expected) << label.toStdString();
}

TEST_F(ThreadDispatcherTest, ConcurrentAndGlobalQueuesRunWorkSideBySide)
{
    auto concurrent = dispatcher.concurrent("Pavrelle.check", Qos::userInitiated);
    for (platform::Queue* queue : {concurrent.get(), &dispatcher.global(Qos::utility)}) {
        // Each task waits for the other: only two threads at once can finish both.
        auto first = dispatcher.semaphore(0);
        auto second = dispatcher.semaphore(0);
        auto finished = dispatcher.semaphore(0);
        std::atomic<int> met{0};
        queue->async([&] {
            first->signal();
            met += second->wait(deadline) ? 1 : 0;
            finished->signal();
        });
        queue->async([&] {
            second->signal();
            met += first->wait(deadline) ? 1 : 0;
            finished->signal();
        });
        ASSERT_TRUE(finished->wait(deadline));
        ASSERT_TRUE(finished->wait(deadline));
        EXPECT_EQ(met, 2) << queue->label().toStdString();
    }
}

// The order of the due times is the order the work is posted in only when the posts come
// closer together than the due times lie apart. A busy machine can hold the posting thread
// back longer: such a round leaves the order open, and it is made again.
TEST_F(ThreadDispatcherTest, DelayedWorkRunsInDueOrderNotBeforeItsTimeAndCancelledWorkNever)
{
    constexpr Seconds gap = 0.05;
    constexpr int rounds = 10;
    auto queue = dispatcher.serial("Pavrelle.recency", Qos::utility);
    for (int round = 0; round < rounds; ++round) {
        // Shared with the work, which a failed wait leaves behind.
        struct Round {
            std::unique_ptr<platform::Semaphore> gate;
            std::unique_ptr<platform::Semaphore> done;
            Record<QString> ran;
            Record<Seconds> lateness;
        };
        auto r = std::make_shared<Round>();
        r->gate = dispatcher.semaphore(0);
        r->done = dispatcher.semaphore(0);
        // The queue is held until every timer is set and one is cancelled, so the
        // cancel always comes before that work could run.
        queue->async([r] { r->gate->wait(deadline); });
        const Seconds start = dispatcher.clock().monotonic();
        auto note = [&](const QString& name, Seconds delay) {
            return [this, r, start, name, delay] {
                r->lateness.add(dispatcher.clock().monotonic() - start - delay);
                r->ran.add(name);
                r->done->signal();
            };
        };
        queue->asyncAfter(3 * gap, note("third", 3 * gap));
        queue->asyncAfter(gap, note("first", gap));
        platform::WorkItem cancelled = queue->asyncAfter(1.5 * gap, note("cancelled", 1.5 * gap));
        queue->asyncAfter(2 * gap, note("second", 2 * gap));
        queue->asyncAfter(gap, note("first too", gap));
        cancelled.cancel();
        const Seconds posting = dispatcher.clock().monotonic() - start;
        r->gate->signal();

        // Each uncancelled piece of work runs, whatever the order.
        for (int ran = 0; ran < 4; ++ran)
            ASSERT_TRUE(r->done->wait(deadline)) << "delayed work ran " << ran << " times of 4";
        for (Seconds late : r->lateness.values())
            EXPECT_GE(late, 0.0);
        if (posting >= gap)
            continue;
        // The cancelled work was due before "second", which has run.
        EXPECT_EQ(r->ran.values(), (std::vector<QString>{"first", "first too", "second", "third"}));
        return;
    }
    GTEST_SKIP() << "no round posted its work within " << gap << " s";
}

TEST_F(ThreadDispatcherTest, WorkOnAReleasedQueueStillRuns)
{
    auto done = dispatcher.semaphore(0);
    auto queue = dispatcher.serial("Pavrelle.commands", Qos::userInitiated);
    queue->asyncAfter(0.01, [&] { done->signal(); });
    queue->async([&] { done->signal(); });
    queue.reset();
    EXPECT_TRUE(done->wait(deadline));
    EXPECT_TRUE(done->wait(deadline));
}

TEST_F(ThreadDispatcherTest, SyncFromInsideItsOwnQueueRunsInline)
{
    auto queue = dispatcher.serial("Pavrelle.recency", Qos::utility);
    std::vector<QString> ran;
    queue->sync([&] {
        ran.push_back("outer");
        queue->sync([&] { ran.push_back("inner"); });
    });
    EXPECT_EQ(ran, (std::vector<QString>{"outer", "inner"}));
}

TEST_F(ThreadDispatcherTest, SemaphoreWaitEndsAtSignalOrTimeout)
{
    auto semaphore = dispatcher.semaphore(1);
    EXPECT_TRUE(semaphore->wait(0));
    const Seconds before = dispatcher.clock().monotonic();
    EXPECT_FALSE(semaphore->wait(0.02));
    EXPECT_GE(dispatcher.clock().monotonic() - before, 0.02);
    EXPECT_FALSE(semaphore->wait(-1));

    std::thread signaller([&] { semaphore->signal(); });
    EXPECT_TRUE(semaphore->wait(deadline));
    signaller.join();
}

TEST_F(ThreadDispatcherTest, RunLoopThreadRunsItsWorkOnItsOwnNamedThread)
{
    auto loop = dispatcher.thread("Pavrelle.EventTap", Qos::userInteractive);
    EXPECT_FALSE(loop->isCurrent());
    bool current = false;
    QByteArray name;
    loop->sync([&] {
        current = loop->isCurrent();
        name = currentThreadName();
    });
    EXPECT_TRUE(current);
    EXPECT_EQ(name, "Pavrelle.EventT");
    EXPECT_EQ(loop->label(), "Pavrelle.EventTap");

    auto later = dispatcher.semaphore(0);
    std::atomic<bool> laterOnLoop{false};
    loop->asyncAfter(0.01, [&] {
        laterOnLoop = loop->isCurrent();
        later->signal();
    });
    EXPECT_TRUE(later->wait(deadline));
    EXPECT_TRUE(laterOnLoop);
}

TEST_F(ThreadDispatcherTest, RunLoopThreadWaitsOnAWatchedDescriptorAndItsWorkTogetherUntilTheWatchIsLetGo)
{
    auto loop = dispatcher.thread("Pavrelle.EventTap", Qos::userInteractive);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const auto put = [&] { ASSERT_EQ(write(ends[1], "k", 1), 1); };
    auto readable = dispatcher.semaphore(0);
    std::atomic<int> reads{0};
    std::atomic<bool> readOnLoop{false};
    std::shared_ptr<void> watch = loop->watchDescriptor(ends[0], [&] {
        char byte;
        [[maybe_unused]] const ssize_t got = read(ends[0], &byte, 1);
        readOnLoop = loop->isCurrent();
        ++reads;
        readable->signal();
    });
    ASSERT_TRUE(watch);

    // Input and posted work, one after the other, each wake the thread.
    for (int round = 0; round < 3; ++round) {
        put();
        ASSERT_TRUE(readable->wait(deadline));
        bool ran = false;
        loop->sync([&] { ran = true; });
        EXPECT_TRUE(ran);
    }
    EXPECT_EQ(reads, 3);
    EXPECT_TRUE(readOnLoop);

    // Let go of on another thread: input after that is not read.
    watch.reset();
    put();
    loop->sync([] {});
    EXPECT_EQ(reads, 3);

    // A descriptor whose writer went away is dropped instead of waking the thread for ever.
    char left;
    ASSERT_EQ(read(ends[0], &left, 1), 1);
    std::shared_ptr<void> ended = loop->watchDescriptor(ends[0], [&] { ++reads; });
    close(ends[1]);
    bool ran = false;
    loop->sync([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(reads, 3);
    ended.reset();
    close(ends[0]);
}

TEST_F(ThreadDispatcherTest, AWatchLetGoOfInItsOwnTaskEndsAtOnce)
{
    auto loop = dispatcher.thread("Pavrelle.EventTap", Qos::userInteractive);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    auto done = dispatcher.semaphore(0);
    std::shared_ptr<void> watch;
    watch = loop->watchDescriptor(ends[0], [&] {
        // Reading what was written orders this task after the handle was stored.
        char key = 0;
        ASSERT_EQ(read(ends[0], &key, 1), 1);
        watch.reset();
        done->signal();
    });
    ASSERT_EQ(write(ends[1], "k", 1), 1);
    EXPECT_TRUE(done->wait(deadline));
    loop->sync([] {});
    EXPECT_FALSE(watch);
    close(ends[0]);
    close(ends[1]);
}

TEST_F(ThreadDispatcherTest, MainQueueRunsWorkInTheQtEventLoopAndHonoursCancel)
{
    EXPECT_TRUE(dispatcher.isMainThread());
    Record<QString> ran;
    std::atomic<bool> workerIsMain{true};
    auto worker = dispatcher.serial("Pavrelle.Browser", Qos::utility);
    worker->async([&] {
        workerIsMain = dispatcher.isMainThread();
        dispatcher.main().async([&] { ran.add(dispatcher.isMainThread() ? "posted" : "elsewhere"); });
        dispatcher.main().asyncAfter(0.01, [&] { ran.add(dispatcher.isMainThread() ? "delayed" : "elsewhere"); });
    });
    platform::WorkItem cancelled = dispatcher.main().asyncAfter(0.01, [&] { ran.add("cancelled"); });
    cancelled.cancel();
    dispatcher.main().asyncAfter(0.02, [&] { ran.add("from main"); });

    EXPECT_TRUE(runMainLoopUntil([&] { return ran.values().size() == 3; }));
    EXPECT_FALSE(workerIsMain);
    auto values = ran.values();
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<QString>{"delayed", "from main", "posted"}));

    std::atomic<bool> synced{false};
    worker->async([&] { dispatcher.main().sync([&] { synced = dispatcher.isMainThread(); }); });
    EXPECT_TRUE(runMainLoopUntil([&] { return synced.load(); }));
}

// Plain (not atomic) values on purpose: the queue's hand-over is what orders them, and a
// ThreadSanitizer build reports a race here when it cannot see that hand-over.
TEST_F(ThreadDispatcherTest, WorkHandedToTheMainQueueSeesWhatItsSenderWrote)
{
    auto worker = dispatcher.serial("Pavrelle.Browser", Qos::utility);
    int written = 0;
    int seen = 0;
    worker->async([&] {
        written = 1;
        dispatcher.main().async([&] { seen = written; });
    });
    EXPECT_TRUE(runMainLoopUntil([&] { return seen == 1; }));

    int answer = 0;
    std::atomic<int> read{0};
    worker->async([&] {
        dispatcher.main().sync([&] { answer = 2; });
        read = answer;
    });
    EXPECT_TRUE(runMainLoopUntil([&] { return read.load() == 2; }));
}

TEST_F(ThreadDispatcherTest, ClocksReadTheMachineTime)
{
    const Seconds wall = dispatcher.clock().wall();
    EXPECT_NEAR(wall, QDateTime::currentMSecsSinceEpoch() / 1000.0, 5.0);
    const Seconds first = dispatcher.clock().monotonic();
    EXPECT_LE(first, dispatcher.clock().monotonic());
}

TEST_F(ThreadDispatcherTest, StopWaitsForStartedWorkDropsTheRestAndEndsWaitsForDroppedWork)
{
    auto check = dispatcher.concurrent("Pavrelle.check", Qos::userInitiated);
    auto store = dispatcher.thread("Pavrelle.AX", Qos::userInitiated);
    auto started = dispatcher.semaphore(0);
    auto gate = dispatcher.semaphore(0);
    auto waiting = dispatcher.semaphore(0);
    auto dropped = dispatcher.semaphore(0);
    std::atomic<bool> startedFinished{false};
    Record<QString> ran;

    store->async([&] {
        started->signal();
        gate->wait(deadline);
        startedFinished = true;
    });
    // Work that has not started; it signals when it is let go of, run or not.
    std::shared_ptr<void> letGo(nullptr, [&](void*) { dropped->signal(); });
    store->async([&, letGo] { ran.add("queued"); });
    store->asyncAfter(0.01, [&] { ran.add("delayed"); });
    letGo.reset();
    // Work on another queue that waits for work on the busy one.
    check->async([&] {
        waiting->signal();
        store->sync([&] { ran.add("waited for"); });
        ran.add("waiter");
    });
    ASSERT_TRUE(started->wait(deadline));
    ASSERT_TRUE(waiting->wait(deadline));

    std::atomic<bool> stoppedAfterStartedWork{false};
    std::thread stopper([&] {
        dispatcher.stop();
        stoppedAfterStartedWork = startedFinished.load();
    });
    // The started work is let go on only once stop() has dropped what was queued behind it.
    ASSERT_TRUE(dropped->wait(deadline));
    gate->signal();
    stopper.join();

    EXPECT_TRUE(stoppedAfterStartedWork);
    EXPECT_EQ(ran.values(), std::vector<QString>{"waiter"});
    store->async([&] { ran.add("after stop"); });
    store->sync([&] { ran.add("synced after stop"); });
    dispatcher.global(Qos::utility).async([&] { ran.add("global after stop"); });
    EXPECT_EQ(ran.values(), std::vector<QString>{"waiter"});
}
