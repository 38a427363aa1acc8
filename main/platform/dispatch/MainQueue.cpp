#include "platform/dispatch/MainQueue.h"

#include "platform/dispatch/Deadline.h"
#include "platform/dispatch/HandOver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <future>
#include <memory>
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

// A task on its way to the main thread, as an event of our own: a task that Qt's queued calls
// carry is read by the main thread and freed by whichever thread lets go of it last, through
// reference counts in Qt that the sanitizers cannot see. An event is built whole before it is
// posted and is run and freed on the receiving thread only; the hand-over marks make what the
// posting thread wrote before posting seen as written before the task runs.
class TaskEvent final : public QEvent {
public:
    explicit TaskEvent(Task task) : QEvent(kind()), task_(std::move(task)) { HandOver::release(this); }
    ~TaskEvent() override { HandOver::acquire(this); }

    static QEvent::Type kind()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    void run()
    {
        HandOver::acquire(this);
        task_();
    }

private:
    Task task_;
};

// Runs the posted tasks on the thread of the application it was made for.
class TaskReceiver final : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() != TaskEvent::kind())
            return QObject::event(event);
        static_cast<TaskEvent*>(event)->run();
        return true;
    }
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
        QCoreApplication::postEvent(receiverFor(application), new TaskEvent(std::move(task)));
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
    // Posted and waited for on a promise of our own rather than through Qt's blocking
    // call, whose hand-back the sanitizers cannot see. The promise is dropped, and the
    // wait ends, also when the application goes before the task could run.
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> returned = finished->get_future();
    async([&task, finished] {
        task();
        finished->set_value();
    });
    returned.wait();
}

} // namespace platform
