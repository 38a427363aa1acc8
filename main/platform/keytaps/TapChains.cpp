/*
 * Keeps the registered taps and passes key events through them. Each tap is stored once by id, and
 * each location has a list of ids that gives the order; one mutex guards both. Delivery looks a
 * tap up under the lock, copies it, and calls its callback on the tap's run loop with the lock
 * released. Claims are only stored and merged here; they do not affect which tap deliver() calls.
 */
#include "platform/keytaps/TapChains.h"

#include <array>

namespace platform {

namespace {

constexpr std::array<TapLocation, 3> eventPath{TapLocation::hid, TapLocation::session, TapLocation::annotatedSession};

int chainKey(TapLocation location) { return static_cast<int>(location); }

} // namespace

TapId TapChains::add(TapLocation location, EventMask mask, std::shared_ptr<RunLoopThread> runLoop,
                     TapHost::Callback callback)
{
    std::lock_guard guard(lock_);
    const TapId id = nextId_++;
    taps_.emplace(id, Tap{location, mask, std::move(runLoop), std::move(callback), false, std::nullopt});
    // Adding tap 1 and then tap 2 at one location gives the chain 2, 1.
    chains_[chainKey(location)].prepend(id);
    return id;
}

bool TapChains::setEnabled(TapId tap, bool enabled)
{
    std::lock_guard guard(lock_);
    auto it = taps_.find(tap);
    if (it == taps_.end())
        return false;
    it->second.enabled = enabled;
    return true;
}

bool TapChains::remove(TapId tap)
{
    std::lock_guard guard(lock_);
    auto it = taps_.find(tap);
    if (it == taps_.end())
        return false;
    // The chain and the map change under one lock, so an id in a chain has its entry in the map
    // whenever the lock is free.
    chains_[chainKey(it->second.location)].removeAll(tap);
    taps_.erase(it);
    return true;
}

bool TapChains::setClaim(TapId tap, const KeyClaim& claim)
{
    std::lock_guard guard(lock_);
    auto it = taps_.find(tap);
    if (it == taps_.end())
        return false;
    it->second.claim = claim;
    return true;
}

Verdict TapChains::deliver(const KeyEvent& event) const
{
    // Each chain is read when its location is reached, so a tap that a HID callback adds and
    // switches on at the session level still sees this event.
    for (TapLocation location : eventPath) {
        // A callback may add or remove taps: walk the chain as it stood, skipping taps gone since.
        for (TapId id : chain(location)) {
            std::optional<Tap> tap;
            {
                std::lock_guard guard(lock_);
                auto it = taps_.find(id);
                if (it != taps_.end() && it->second.enabled && (it->second.mask & eventMaskBit(event.type)))
                    tap = it->second;
            }
            if (tap && call(*tap, event) == Verdict::swallow)
                return Verdict::swallow;
        }
    }
    return Verdict::pass;
}

Verdict TapChains::deliverTo(TapId id, const KeyEvent& event) const
{
    std::optional<Tap> tap;
    {
        std::lock_guard guard(lock_);
        auto it = taps_.find(id);
        if (it != taps_.end())
            tap = it->second;
    }
    return tap ? call(*tap, event) : Verdict::pass;
}

// The ids are gathered first because deliverTo() takes the same non-recursive mutex. A tap removed
// in between is skipped, but one switched off in between still gets the notice. The verdicts are
// ignored.
void TapChains::notifyClaimants(EventType notice) const
{
    QList<TapId> claimants;
    {
        std::lock_guard guard(lock_);
        for (const auto& [id, tap] : taps_)
            if (tap.enabled && tap.claim)
                claimants.append(id);
    }
    KeyEvent event;
    event.type = notice;
    for (TapId id : claimants)
        deliverTo(id, event);
}

// Works on a copy: the callback may remove its own tap.
Verdict TapChains::call(const Tap& tap, const KeyEvent& event)
{
    // This answer stands if the run loop is closed and drops the call unrun.
    Verdict verdict = Verdict::pass;
    // On its own run loop the callback is called directly. Elsewhere sync() blocks until it has
    // finished, which is why the lambda may capture locals by reference.
    if (tap.runLoop->isCurrent())
        verdict = tap.callback(event);
    else
        tap.runLoop->sync([&] { verdict = tap.callback(event); });
    return verdict;
}

QList<TapId> TapChains::chain(TapLocation location) const
{
    std::lock_guard guard(lock_);
    return chains_.value(chainKey(location));
}

bool TapChains::isEnabled(TapId tap) const
{
    std::lock_guard guard(lock_);
    auto it = taps_.find(tap);
    return it != taps_.end() && it->second.enabled;
}

std::optional<TapLocation> TapChains::location(TapId tap) const
{
    std::lock_guard guard(lock_);
    auto it = taps_.find(tap);
    if (it == taps_.end())
        return std::nullopt;
    return it->second.location;
}

// Absent both for an unknown tap and for one that has not claimed anything.
std::optional<KeyClaim> TapChains::claimOf(TapId tap) const
{
    std::lock_guard guard(lock_);
    auto it = taps_.find(tap);
    if (it == taps_.end())
        return std::nullopt;
    return it->second.claim;
}

// Claims of A, B and of B, C combine to A, B, C in order of tap id. One tap asking for every key
// is enough to set `everyKey`, and the chords are still listed then. A switched-off tap keeps its
// claim but adds nothing until it is switched on again.
KeyClaim TapChains::combinedClaim() const
{
    std::lock_guard guard(lock_);
    KeyClaim combined;
    for (const auto& [id, tap] : taps_) {
        if (!tap.enabled || !tap.claim)
            continue;
        combined.everyKey = combined.everyKey || tap.claim->everyKey;
        for (const KeyChord& chord : tap.claim->chords)
            if (!combined.chords.contains(chord))
                combined.chords.append(chord);
    }
    return combined;
}

} // namespace platform
