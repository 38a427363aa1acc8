#pragma once

#include "platform/keytaps/TapHost.h"

#include <QHash>
#include <QList>

#include <map>
#include <mutex>

namespace platform {

// The taps of one keyboard path in the order an event passes them: HID, then
// session, then annotated session, each location's newest tap first. Safe to use
// from any thread; callbacks run without the lock held, so they may change taps.
class TapChains {
public:
    TapId add(TapLocation location, EventMask mask, std::shared_ptr<RunLoopThread> runLoop, TapHost::Callback callback);
    // False for an unknown tap.
    bool setEnabled(TapId tap, bool enabled);
    bool remove(TapId tap);
    bool setClaim(TapId tap, const KeyClaim& claim);

    // Hands the event to each switched-on tap whose mask holds its type, on the tap's
    // run loop, until one swallows it.
    Verdict deliver(const KeyEvent& event) const;
    // Hands the event to one tap whatever its mask and state (a tap-disabled notice).
    Verdict deliverTo(TapId tap, const KeyEvent& event) const;
    // Hands the notice to every switched-on tap that claims keys.
    void notifyClaimants(EventType notice) const;

    QList<TapId> chain(TapLocation location) const;
    bool isEnabled(TapId tap) const;
    std::optional<TapLocation> location(TapId tap) const;
    std::optional<KeyClaim> claimOf(TapId tap) const;
    // What the switched-on taps claim together.
    KeyClaim combinedClaim() const;

private:
    struct Tap {
        TapLocation location;
        EventMask mask;
        std::shared_ptr<RunLoopThread> runLoop;
        TapHost::Callback callback;
        bool enabled = false;
        std::optional<KeyClaim> claim;
    };

    static Verdict call(const Tap& tap, const KeyEvent& event);

    mutable std::mutex lock_;
    std::map<TapId, Tap> taps_;
    QHash<int, QList<TapId>> chains_;
    TapId nextId_ = 1;
};

} // namespace platform
