#pragma once

#include "platform/Shared.h"
#include "platform/dispatch/Dispatcher.h"
#include "platform/keytaps/KeyClaim.h"
#include "platform/keytaps/KeyEvent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// Where a tap sits in the event path. Events pass the HID level first, then the
// session level, then the annotated session level.
enum class TapLocation { hid, session, annotatedSession };

// A tap's answer for one event: let it go on to the next tap and the
// applications, or drop it here.
enum class Verdict { pass, swallow };

using TapId = uint64_t;
using EventMask = uint64_t;

constexpr EventMask eventMaskBit(EventType type) { return EventMask(1) << static_cast<uint32_t>(type); }

struct KeyRepeatRate {
    Seconds delay = 0;    // before the first repeat of a held key
    Seconds interval = 0; // between later repeats
};

// The system's keyboard event taps: filtering hooks that see key and mouse events
// before applications do and decide for each one whether it goes on.
class TapHost : public Shared<TapHost> {
public:
    using Callback = std::function<Verdict(const KeyEvent&)>;

    virtual ~TapHost() = default;

    // Creates a tap at the head of `location`'s chain for the event types in `mask`,
    // switched off until enable(). Its callback runs on `runLoop`, one event at a
    // time, and the event waits for its verdict. Absent when the tap cannot be made
    // (no permission, or the location is not available).
    virtual std::optional<TapId> create(TapLocation location, EventMask mask,
                                        std::shared_ptr<RunLoopThread> runLoop, Callback callback) = 0;
    // Switches a tap on or off; also the way back after a tap-disabled notice.
    virtual void enable(TapId tap, bool enabled) = 0;
    // Takes the tap out of its chain for good.
    virtual void remove(TapId tap) = 0;
    // Replaces the keys the tap claims. False when another program holds one of the
    // chords for itself; the others are claimed all the same. Keys the host took under
    // the claim this replaces reach the taps before any task posted to the tap's run
    // loop after this returns. Where the keys then go elsewhere, a key still down under
    // the old claim comes up for the taps at once, since its release will not reach them.
    virtual bool claim(TapId tap, const KeyClaim& claim) = 0;

    // The modifier flags held right now, from the combined state of all keyboards.
    virtual uint64_t currentFlags() const = 0;
    // Whether the key is held right now, whatever the taps saw of it.
    virtual bool isKeyDown(int64_t key) const = 0;
    // The user's key-repeat setting.
    virtual KeyRepeatRate keyRepeat() const = 0;
    // Whether the process is allowed to tap keys (the accessibility permission).
    virtual bool isTrusted() const = 0;
    // What this keyboard calls the modifier key of one ModifierFlag ("Super" for Command);
    // empty where the keys are known by their symbols (⌘).
    virtual QString modifierName(uint64_t flag) const = 0;
};

} // namespace platform
