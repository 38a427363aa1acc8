#pragma once

#include "platform/keytaps/TapHost.h"

#include <QList>

#include <condition_variable>
#include <functional>
#include <mutex>

// A tap callback for desktop tests: notes each event the tap thread delivers and
// answers with the verdict the test chose.
class TapRecorder {
public:
    using Decide = std::function<platform::Verdict(const platform::KeyEvent&)>;

    explicit TapRecorder(Decide decide) : decide_(std::move(decide)) {}

    platform::TapHost::Callback callback();
    // Waits until an event equal to `event` has arrived.
    bool waitFor(const platform::KeyEvent& event, double seconds);
    // Waits until what has arrived satisfies `enough`.
    bool waitUntil(const std::function<bool(const QList<platform::KeyEvent>&)>& enough, double seconds);
    QList<platform::KeyEvent> received() const;

private:
    Decide decide_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    QList<platform::KeyEvent> received_;
};

platform::KeyEvent keyEvent(platform::EventType type, int64_t key, uint64_t flags = 0, const QString& characters = {});
