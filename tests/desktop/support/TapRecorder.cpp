/*
 * Collects events on the tap's thread while a test waits on its own; one mutex guards the list,
 * and a condition variable wakes the waiter after each addition.
 */
#include "desktop/support/TapRecorder.h"

#include <chrono>

platform::TapHost::Callback TapRecorder::callback()
{
    // Captures this object, so the recorder must outlive the callback. The verdict is asked for
    // outside the lock, so it may call received(); a waiter can wake before the verdict is given.
    return [this](const platform::KeyEvent& event) {
        {
            std::lock_guard guard(lock_);
            received_.append(event);
        }
        changed_.notify_all();
        return decide_(event);
    };
}

bool TapRecorder::waitFor(const platform::KeyEvent& event, double seconds)
{
    return waitUntil([&](const QList<platform::KeyEvent>& received) { return received.contains(event); }, seconds);
}

bool TapRecorder::waitUntil(const std::function<bool(const QList<platform::KeyEvent>&)>& enough, double seconds)
{
    std::unique_lock guard(lock_);
    // The predicate also sees events that came before the call. It runs with the lock held, so it
    // must not call received(), which would deadlock.
    return changed_.wait_for(guard, std::chrono::duration<double>(seconds), [&] { return enough(received_); });
}

QList<platform::KeyEvent> TapRecorder::received() const
{
    std::lock_guard guard(lock_);
    return received_;
}

platform::KeyEvent keyEvent(platform::EventType type, int64_t key, uint64_t flags, const QString& characters)
{
    platform::KeyEvent event;
    event.type = type;
    event.key = key;
    event.flags = flags;
    event.charactersIgnoringModifiers = characters;
    return event;
}
