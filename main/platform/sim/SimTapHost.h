#pragma once

#include "platform/keytaps/TapHost.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <map>

namespace platform::sim {

// The simulated keyboard path: one chain of taps per location, newest first,
// walked HID → session → annotated session for every injected event. It keeps the
// held keys and modifiers as the hardware would, whatever the taps answer.
class SimTapHost final : public TapHost {
public:
    std::optional<TapId> create(TapLocation location, EventMask mask, std::shared_ptr<RunLoopThread> runLoop,
                                Callback callback) override;
    void enable(TapId tap, bool enabled) override;
    void remove(TapId tap) override;
    uint64_t currentFlags() const override { return currentFlags_; }
    bool isKeyDown(int64_t key) const override { return keysDown_.contains(key); }
    KeyRepeatRate keyRepeat() const override { return keyRepeat_; }
    bool isTrusted() const override { return trusted_; }

    // Sends the event down the chains and returns what became of it: swallowed by
    // the first tap that swallows it, else passed to the application in front.
    Verdict inject(const KeyEvent& event);
    // The system switches the tap off and tells it with a tap-disabled notice.
    void disable(TapId tap, EventType reason);

    // Taps of one location, head first.
    QList<TapId> chain(TapLocation location) const;
    bool isEnabled(TapId tap) const;
    std::optional<TapLocation> location(TapId tap) const;

    // Makes creating taps at the location fail, as a missing permission would.
    void setRefused(TapLocation location, bool refused);
    void setTrusted(bool trusted) { trusted_ = trusted; }
    void setKeyRepeat(KeyRepeatRate rate) { keyRepeat_ = rate; }
    // Hardware state changed without an event reaching the taps (a lost event).
    void setCurrentFlags(uint64_t flags) { currentFlags_ = flags; }
    void setKeyDown(int64_t key, bool down);

private:
    struct Tap {
        TapLocation location;
        EventMask mask;
        std::shared_ptr<RunLoopThread> runLoop;
        Callback callback;
        bool enabled = false;
    };

    void noteHardwareState(const KeyEvent& event);
    Verdict deliver(TapId id, const KeyEvent& event);

    std::map<TapId, Tap> taps_;
    QHash<int, QList<TapId>> chains_;
    QSet<int> refused_;
    QSet<int64_t> keysDown_;
    uint64_t currentFlags_ = 0;
    KeyRepeatRate keyRepeat_{0.5, 0.083};
    bool trusted_ = true;
    TapId nextId_ = 1;
};

} // namespace platform::sim
