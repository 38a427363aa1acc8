#include "platform/sim/SimTapHost.h"

#include <array>

namespace platform::sim {

namespace {

constexpr std::array<TapLocation, 3> eventPath{TapLocation::hid, TapLocation::session, TapLocation::annotatedSession};

int chainKey(TapLocation location) { return static_cast<int>(location); }

} // namespace

std::optional<TapId> SimTapHost::create(TapLocation location, EventMask mask, std::shared_ptr<RunLoopThread> runLoop,
                                        Callback callback)
{
    if (refused_.contains(chainKey(location)) || !trusted_)
        return std::nullopt;
    const TapId id = nextId_++;
    taps_.emplace(id, Tap{location, mask, std::move(runLoop), std::move(callback)});
    chains_[chainKey(location)].prepend(id);
    return id;
}

void SimTapHost::enable(TapId tap, bool enabled)
{
    if (auto it = taps_.find(tap); it != taps_.end())
        it->second.enabled = enabled;
}

void SimTapHost::remove(TapId tap)
{
    auto it = taps_.find(tap);
    if (it == taps_.end())
        return;
    chains_[chainKey(it->second.location)].removeAll(tap);
    taps_.erase(it);
}

Verdict SimTapHost::inject(const KeyEvent& event)
{
    noteHardwareState(event);
    for (TapLocation location : eventPath) {
        // A callback may add or remove taps; walk the chain as it stood.
        for (TapId id : chain(location)) {
            auto it = taps_.find(id);
            if (it == taps_.end() || !it->second.enabled || !(it->second.mask & eventMaskBit(event.type)))
                continue;
            if (deliver(id, event) == Verdict::swallow)
                return Verdict::swallow;
        }
    }
    return Verdict::pass;
}

void SimTapHost::disable(TapId tap, EventType reason)
{
    auto it = taps_.find(tap);
    if (it == taps_.end())
        return;
    it->second.enabled = false;
    KeyEvent notice;
    notice.type = reason;
    deliver(tap, notice);
}

Verdict SimTapHost::deliver(TapId id, const KeyEvent& event)
{
    // Copy what the call needs: the callback may remove its own tap.
    const Tap tap = taps_.at(id);
    Verdict verdict = Verdict::pass;
    tap.runLoop->sync([&] { verdict = tap.callback(event); });
    return verdict;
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

QList<TapId> SimTapHost::chain(TapLocation location) const { return chains_.value(chainKey(location)); }

bool SimTapHost::isEnabled(TapId tap) const
{
    auto it = taps_.find(tap);
    return it != taps_.end() && it->second.enabled;
}

std::optional<TapLocation> SimTapHost::location(TapId tap) const
{
    auto it = taps_.find(tap);
    if (it == taps_.end())
        return std::nullopt;
    return it->second.location;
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
