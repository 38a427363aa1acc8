/*
 * Checks a dispatcher whose clock is virtual, so delays of seconds pass without real waiting. Each
 * scheduling test posts work and then makes it run with settle(), advance(), a sync or a semaphore
 * wait. The results are the order in which the work ran and how far the virtual time moved.
 */
#include "support/TestEnvironment.h"

#include <QStringList>

using platform::Qos;

class VirtualDispatcherTest : public TestEnvironment {};

TEST_F(VirtualDispatcherTest, RunsDelayedWorkAtItsVirtualTimeInDueOrder)
{
    QStringList ran;
    auto queue = dispatcher().serial("Pavrelle.test", Qos::utility);
    queue->asyncAfter(3.0, [&] { ran << "debounced"; });
    dispatcher().main().asyncAfter(1.0, [&] { ran << "main+1"; });
    queue->async([&] { ran << "now"; });

    // settle() runs what is due already and leaves the clock where it is, so the work set for 1.0
    // and 3.0 stays pending.
    settle();
    EXPECT_EQ(ran, QStringList{"now"});
    advance(2.9);
    EXPECT_EQ(ran, (QStringList{"now", "main+1"}));
    advance(0.2);
    EXPECT_EQ(ran, (QStringList{"now", "main+1", "debounced"}));
}

TEST_F(VirtualDispatcherTest, CancelledWorkNeverRunsAndRescheduledWorkRunsOnce)
{
    int runs = 0;
    auto queue = dispatcher().serial("Pavrelle.recency", Qos::utility);
    platform::WorkItem first = queue->asyncAfter(3.0, [&] { ++runs; });
    // The first item is due at 3.0 and cancelled at 1.0; its replacement is due at 1.0 + 3.0 =
    // 4.0. The next advance reaches 3.5, past the cancelled time only, and the last one reaches
    // 4.5.
    advance(1.0);
    first.cancel();
    queue->asyncAfter(3.0, [&] { ++runs; });
    advance(2.5);
    EXPECT_EQ(runs, 0);
    advance(1.0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(dispatcher().pendingCount(), 0);
}

TEST_F(VirtualDispatcherTest, ChainedWorkRunsOnItsQueueAndKeepsPostingOrder)
{
    QStringList ran;
    auto worker = dispatcher().serial("Pavrelle.Browser", Qos::utility);
    worker->async([&] {
        ran << dispatcher().currentLabel();
        EXPECT_FALSE(dispatcher().isMainThread());
        dispatcher().main().async([&] {
            ran << dispatcher().currentLabel();
            EXPECT_TRUE(dispatcher().isMainThread());
        });
    });
    // Queued before the first task has run, so it comes ahead of the main-queue work which that
    // task posts.
    worker->async([&] { ran << "second"; });
    settle();
    EXPECT_EQ(ran, (QStringList{"Pavrelle.Browser", "second", "main"}));
    EXPECT_EQ(dispatcher().createdQueues().value("Pavrelle.Browser"), Qos::utility);
}

TEST_F(VirtualDispatcherTest, SyncRunsEarlierWorkOfTheQueueFirst)
{
    QStringList ran;
    auto queue = dispatcher().serial("Pavrelle.recency", Qos::utility);
    queue->async([&] { ran << "async"; });
    queue->sync([&] { ran << "sync"; });
    EXPECT_EQ(ran, (QStringList{"async", "sync"}));
}

TEST_F(VirtualDispatcherTest, SemaphoreWaitRunsOtherWorkAndTimesOutInVirtualTime)
{
    auto semaphore = dispatcher().semaphore(0);
    auto queue = dispatcher().concurrent("Pavrelle.check", Qos::userInitiated);
    queue->asyncAfter(0.1, [&] { semaphore->signal(); });
    const double start = dispatcher().now();
    EXPECT_TRUE(semaphore->wait(1.0));
    EXPECT_NEAR(dispatcher().now() - start, 0.1, 1e-9);
    // No signal is left, so the wait uses up its whole timeout: 0.1 + 0.5 = 0.6.
    EXPECT_FALSE(semaphore->wait(0.5));
    EXPECT_NEAR(dispatcher().now() - start, 0.6, 1e-9);
}

TEST_F(VirtualDispatcherTest, WallClockJumpsLeaveTheMonotonicClockAlone)
{
    auto& clock = dispatcher().clock();
    const double monotonic = clock.monotonic();
    const double wall = clock.wall();
    dispatcher().jumpWallClock(-3600);
    EXPECT_DOUBLE_EQ(clock.monotonic(), monotonic);
    EXPECT_DOUBLE_EQ(clock.wall(), wall - 3600);
}
