#include "platform/dispatch/MainQueue.h"

#include "platform/dispatch/Deadline.h"
#include "platform/dispatch/ThreadTask.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

namespace platform {

namespace {

const QString mainLabel = QStringLiteral("main");

// Milliseconds from now until `due`, rounded up so the work never runs early.
int millisecondsUntil(std::chrono::steady_clock::time_point due)
{
    const auto remaining = std::chrono::duration<double, std::milli>(due - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::clamp(std::ceil(remaining), 0.0, static_cast<double>(INT_MAX)));
}

// Runs the tasks posted for the main thread, on the thread of the application it was made for.
class TaskReceiver final : public QObject {
public:
    bool event(QEvent* event) override { return ThreadTask::run(event) || QObject::event(event); }
};

std::mutex receiverMutex;
QCoreApplication* receiverOwner = nullptr;
TaskReceiver* receiver = nullptr;

// The receiver of the application's main thread, made at the first task posted for it and
// deleted with the application.
TaskReceiver* receiverFor(QCoreApplication* application)
{
    std::lock_guard guard(receiverMutex);
    if (receiverOwner != application) {
        receiver = new TaskReceiver;
        receiver->moveToThread(application->thread());
        receiverOwner = application;
        QObject::connect(application, &QObject::destroyed, [made = receiver] {
            std::lock_guard guard(receiverMutex);
            if (receiver == made) {
                receiver = nullptr;
                receiverOwner = nullptr;
            }
            delete made;
        });
    }
    return receiver;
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
        ThreadTask::post(receiverFor(application), std::move(task));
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
    if (QCoreApplication* application = QCoreApplication::instance())
        ThreadTask::postAndWait(receiverFor(application), std::move(task));
}

} // namespace platform
