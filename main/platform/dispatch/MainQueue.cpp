#include "platform/dispatch/MainQueue.h"

#include "platform/dispatch/Deadline.h"
#include "platform/dispatch/HandOver.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace platform {

namespace {

const QString mainLabel = QStringLiteral("main");

// Milliseconds from now until `due`, rounded up so the work never runs early.
int millisecondsUntil(std::chrono::steady_clock::time_point due)
{
    const auto remaining = std::chrono::duration<double, std::milli>(due - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::clamp(std::ceil(remaining), 0.0, static_cast<double>(INT_MAX)));
}

// The task, wrapped so that what the posting thread wrote before posting is seen as
// written before the task runs.
Task handedOver(Task task)
{
    auto held = std::make_shared<Task>(std::move(task));
    HandOver::release(held.get());
    return [held] {
        HandOver::acquire(held.get());
        (*held)();
    };
}

} // namespace

bool MainQueue::isMainThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

QString MainQueue::label() const { return mainLabel; }

void MainQueue::async(Task task)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, handedOver(std::move(task)), Qt::QueuedConnection);
}

WorkItem MainQueue::asyncAfter(Seconds delay, Task task)
{
    WorkItem item;
    auto start = [due = deadlineAfter(delay), task = item.unlessCancelled(std::move(task))] {
        QTimer::singleShot(millisecondsUntil(due), Qt::PreciseTimer, QCoreApplication::instance(), task);
    };
    if (isMainThread())
        start();
    else
        async(std::move(start));
    return item;
}

void MainQueue::sync(Task task)
{
    if (isMainThread()) {
        task();
        return;
    }
    if (QCoreApplication* application = QCoreApplication::instance()) {
        // The waiting thread reads what the task wrote once it returns: hand that back too.
        const int returned = 0;
        QMetaObject::invokeMethod(application, handedOver([&task, &returned] {
            task();
            HandOver::release(&returned);
        }), Qt::BlockingQueuedConnection);
        HandOver::acquire(&returned);
    }
}

} // namespace platform
