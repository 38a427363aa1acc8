/*
 * Simulates the keyboard path on top of TapChains, which holds the taps and delivers events to
 * them. Each injected event updates the held keys and flags, then goes down the chains. Claims are
 * checked against the chords held elsewhere when they are made and again when the keymap changes.
 */
#include "platform/sim/SimTapHost.h"

namespace platform::sim {

namespace {
int chainKey(TapLocation location) { return static_cast<int>(location); }
} // namespace

std::optional<TapId> SimTapHost::create(TapLocation location, EventMask mask, std::shared_ptr<RunLoopThread> runLoop,
                                        Callback callback)
{
    if (refused_.contains(chainKey(location)) || !trusted_)
        return std::nullopt;
    return chains_.add(location, mask, std::move(runLoop), std::move(callback));
}

void SimTapHost::enable(TapId tap, bool enabled) { chains_.setEnabled(tap, enabled); }

void SimTapHost::remove(TapId tap) { chains_.remove(tap); }

bool SimTapHost::claim(TapId tap, const KeyClaim& claim)
{
    // setClaim() runs first, so a claim that fails over a held chord has still reached the chains.
    return chains_.setClaim(tap, claim) && isFree(claim);
}

bool SimTapHost::isFree(const KeyClaim& claim) const
{
    for (const KeyChord& chord : claim.chords)
        if (heldElsewhere_.contains(chord))
            return false;
    return true;
}

void SimTapHost::changeKeymap()
{
    if (!isFree(chains_.combinedClaim()))
        chains_.notifyClaimants(EventType::tapClaimLost);
}

Verdict SimTapHost::inject(const KeyEvent& event)
{
    // Recorded before delivery, so a tap callback that asks for keys or flags sees this event's
    // effect, even if the event is then swallowed.
    noteHardwareState(event);
    return chains_.deliver(event);
}

void SimTapHost::disable(TapId tap, EventType reason)
{
    // The tap is switched off before it hears the notice; a false result ends here without one.
    if (!chains_.setEnabled(tap, false))
        return;
    KeyEvent notice;
    notice.type = reason;
    chains_.deliverTo(tap, notice);
}

void SimTapHost::noteHardwareState(const KeyEvent& event)
{
    switch (event.type) {
    case EventType::keyDown:
        keysDown_.insert(event.key);
        break;
    case EventType::keyUp:
        keysDown_.remove(event.key);
        break;
    case EventType::flagsChanged:
        currentFlags_ = event.flags;
        break;
    default:
        break;
    }
}

void SimTapHost::setHeldElsewhere(const KeyChord& chord, bool held)
{
    // Removing first keeps a chord listed at most once, so one release is enough.
    heldElsewhere_.removeAll(chord);
    if (held)
        heldElsewhere_.append(chord);
}

void SimTapHost::setRefused(TapLocation location, bool refused)
{
    if (refused)
        refused_.insert(chainKey(location));
    else
        refused_.remove(chainKey(location));
}

void SimTapHost::setKeyDown(int64_t key, bool down)
{
    if (down)
        keysDown_.insert(key);
    else
        keysDown_.remove(key);
}

} // namespace platform::sim
