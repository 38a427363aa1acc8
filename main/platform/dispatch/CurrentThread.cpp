#include "platform/dispatch/CurrentThread.h"

#include <pthread.h>

#include <future>
#include <memory>

namespace platform::CurrentThread {

namespace {

// pthread_setname_np takes at most 16 bytes including the terminating zero.
constexpr qsizetype maxSystemNameBytes = 15;

thread_local const void* currentOwner = nullptr;

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

} // namespace

QByteArray systemName(const QString& label)
{
    QByteArray bytes = label.toUtf8();
    if (bytes.size() <= maxSystemNameBytes)
        return bytes;
    qsizetype cut = maxSystemNameBytes;
    while (cut > 0 && isContinuationByte(bytes[cut]))
        --cut;
    return bytes.left(cut);
}

void name(const QString& label) { pthread_setname_np(pthread_self(), systemName(label).constData()); }

void setOwner(const void* owner) { currentOwner = owner; }

bool isOwnedBy(const void* owner) { return owner && currentOwner == owner; }

void runAndWait(Queue& queue, const void* owner, const Task& task)
{
    if (isOwnedBy(owner)) {
        task();
        return;
    }
    // The posted work alone holds the promise: work that a stopped queue drops breaks it,
    // and the wait ends without the task having run.
    auto promise = std::make_shared<std::promise<void>>();
    std::future<void> done = promise->get_future();
    queue.async([&task, promise = std::move(promise)] {
        task();
        promise->set_value();
    });
    done.wait();
}

void finish(std::thread& thread)
{
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else if (thread.joinable())
        thread.join();
}

} // namespace platform::CurrentThread
