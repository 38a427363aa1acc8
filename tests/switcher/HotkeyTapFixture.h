#pragma once

#include "platform/sim/SimTapHost.h"
#include "support/SimKeyboard.h"
#include "support/TestEnvironment.h"
#include "switcher/HotkeyTap.h"

#include <ostream>

void PrintTo(const HotkeyTapAction& action, std::ostream* out);

// A started HotkeyTap on the simulated keyboard path; the actions it sends are
// collected on the main queue.
class HotkeyTapFixture : public TestEnvironment {
protected:
    using Action = HotkeyTap::Action;
    using Kind = HotkeyTap::Action::Kind;
    using Key = HotkeyTap::Key;

    HotkeyTapFixture();
    ~HotkeyTapFixture() override;

    // A fresh tap over the current settings, started at `location`.
    void start(const QString& location = QStringLiteral("annotated"));
    void useBindings(const QList<HotkeyTap::Binding>& bindings);
    // The actions delivered since the last call, after running what is due.
    QList<Action> taken();
    // Opens a session with the first binding's modifiers and key; its actions are dropped.
    void openSession();

    platform::sim::SimTapHost host;
    SimKeyboard keyboard{host};
    std::shared_ptr<HotkeyTap> tap;
    QList<Action> actions;
};

inline constexpr uint64_t commandFlag = platform::ModifierFlag::command;
inline constexpr uint64_t optionFlag = platform::ModifierFlag::option;
inline constexpr uint64_t controlFlag = platform::ModifierFlag::control;
inline constexpr uint64_t shiftFlag = platform::ModifierFlag::shift;

HotkeyTap::Binding tabBinding(uint64_t flags, bool enabled = true);
HotkeyTap::Action plain(HotkeyTap::Action::Kind kind);
