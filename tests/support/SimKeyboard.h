#pragma once

#include "platform/sim/SimTapHost.h"

// Types on the simulated keyboard as a person does: modifiers go down and up as
// flags-changed events, and every key event carries the modifiers held.
class SimKeyboard {
public:
    explicit SimKeyboard(platform::sim::SimTapHost& host) : host_(host) {}

    platform::Verdict hold(uint64_t modifiers);
    platform::Verdict lift(uint64_t modifiers);
    platform::Verdict press(int64_t key, const QString& characters = {});
    // A press the key sends by itself while held down.
    platform::Verdict repeat(int64_t key);
    platform::Verdict release(int64_t key);
    platform::Verdict click(QPointF location);
    uint64_t flags() const { return flags_; }

private:
    platform::Verdict changeFlags(uint64_t flags);
    platform::Verdict keyEvent(platform::EventType type, int64_t key, bool autorepeat, const QString& characters);

    platform::sim::SimTapHost& host_;
    uint64_t flags_ = 0;
};
