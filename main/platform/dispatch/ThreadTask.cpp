#include "platform/dispatch/ThreadTask.h"

#include "platform/dispatch/HandOver.h"

#include <QCoreApplication>
#include <QEvent>

#include <future>
#include <memory>

namespace platform::ThreadTask {

namespace {

// What the posting thread wrote before posting is seen as written before the event is read.
class TaskEvent final : public QEvent {
public:
    explicit TaskEvent(Task task) : QEvent(kind()), task_(std::move(task)) { HandOver::release(this); }
    ~TaskEvent() override { HandOver::acquire(this); }

    static QEvent::Type kind()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    void run() { task_(); }

private:
    Task task_;
};

} // namespace

void post(QObject* receiver, Task task)
{
    QCoreApplication::postEvent(receiver, new TaskEvent(std::move(task)));
}

void postAndWait(QObject* receiver, Task task)
{
    // A task that is dropped unrun drops the promise with it, which ends the wait too.
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> returned = finished->get_future();
    post(receiver, [&task, finished] {
        task();
        finished->set_value();
    });
    returned.wait();
}

bool run(QEvent* event)
{
    // Before even its type is read: the event was built on the posting thread.
    HandOver::acquire(event);
    if (event->type() != TaskEvent::kind())
        return false;
    static_cast<TaskEvent*>(event)->run();
    return true;
}

} // namespace platform::ThreadTask
