#pragma once

#include "platform/keytaps/TapChains.h"

#include <QHash>
#include <QList>
#include <QSet>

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
    bool claim(TapId tap, const KeyClaim& claim) override;
    uint64_t currentFlags() const override { return currentFlags_; }
    bool isKeyDown(int64_t key) const override { return keysDown_.contains(key); }
    KeyRepeatRate keyRepeat() const override { return keyRepeat_; }
    bool isTrusted() const override { return trusted_; }
    QString modifierName(uint64_t flag) const override { return modifierNames_.value(flag); }

    // Sends the event down the chains and returns what became of it: swallowed by
    // the first tap that swallows it, else passed to the application in front.
    Verdict inject(const KeyEvent& event);
    // The system switches the tap off and tells it with a tap-disabled notice.
    void disable(TapId tap, EventType reason);

    // Taps of one location, head first.
    QList<TapId> chain(TapLocation location) const { return chains_.chain(location); }
    bool isEnabled(TapId tap) const { return chains_.isEnabled(tap); }
    std::optional<TapLocation> location(TapId tap) const { return chains_.location(tap); }
    // The keys the tap claimed last; absent before its first claim.
    std::optional<KeyClaim> claimOf(TapId tap) const { return chains_.claimOf(tap); }
    // Makes claims that hold this chord fail, as when another program holds it.
    void setHeldElsewhere(const KeyChord& chord, bool held);
    // The keyboard map changed: the claimed chords are taken anew, and when another
    // program holds one of them now the claiming taps are told.
    void changeKeymap();

    // Makes creating taps at the location fail, as a missing permission would.
    void setRefused(TapLocation location, bool refused);
    void setTrusted(bool trusted) { trusted_ = trusted; }
    void setKeyRepeat(KeyRepeatRate rate) { keyRepeat_ = rate; }
    // Names the modifier keys as a keyboard without their symbols does; none by default.
    void setModifierNames(QHash<uint64_t, QString> names) { modifierNames_ = std::move(names); }
    // Hardware state changed without an event reaching the taps (a lost event).
    void setCurrentFlags(uint64_t flags) { currentFlags_ = flags; }
    void setKeyDown(int64_t key, bool down);

private:
    void noteHardwareState(const KeyEvent& event);
    // No chord of the claim is held by another program.
    bool isFree(const KeyClaim& claim) const;

    TapChains chains_;
    QSet<int> refused_;
    QList<KeyChord> heldElsewhere_;
    QSet<int64_t> keysDown_;
    uint64_t currentFlags_ = 0;
    KeyRepeatRate keyRepeat_{0.5, 0.083};
    bool trusted_ = true;
    QHash<uint64_t, QString> modifierNames_;
};

} // namespace platform::sim
