// The priority arrow tap: at the HID level, ahead of every application, it serves
// the arrows, Return, Enter and Delete of a session, the shortcut recorder, and
// shortcuts on keys other than Tab.
#include "switcher/HotkeyTap.h"

using platform::EventType;
using platform::KeyEvent;
using platform::Verdict;
using Kind = HotkeyTapAction::Kind;
using Key = HotkeyTapKey;

namespace {
const HotkeyTap::ReenableNotices arrowTapReenabled{QStringLiteral("arrow tap re-enabled after timeout"),
                                                   QStringLiteral("arrow tap re-enabled after user input")};
}

Verdict HotkeyTap::handlePriorityArrow(const KeyEvent& event)
{
    return forgetReleaseWhenPassed(event, decidePriorityArrow(event), priorityKeyUps_);
}

Verdict HotkeyTap::decidePriorityArrow(const KeyEvent& event)
{
    if (platform::isTapDisabledNotice(event.type)) {
        reenable(priorityArrowTap_, event.type, arrowTapReenabled);
        return Verdict::pass;
    }
    if (event.type == EventType::keyUp) {
        if (!priorityKeyUps_.remove(event.key))
            return Verdict::pass;
        if (Key::isArrow(event.key))
            send(Action(Kind::arrowUp));
        return Verdict::swallow;
    }
    if (event.type != EventType::keyDown)
        return Verdict::pass;
    // The keys served here never reach the key tap, yet they too interrupt a lone Option tap.
    optionTap_.pending = false;
    const Snapshot state = snapshot();
    if (state.recorder)
        return record(event, state.recorder);
    if (!state.enabled || state.searching)
        return Verdict::pass;
    if (!state.active) {
        if (event.key == Key::tab || !match(event.key, event.flags, state.bindings))
            return Verdict::pass;
        return handle(event);
    }
    return priorityKeyDown(event, state);
}

// Works whether monitoring is on or off.
Verdict HotkeyTap::record(const KeyEvent& event, const Recorder& recorder)
{
    if (event.key == Key::escape) {
        priorityKeyUps_.insert(event.key);
        post([recorder] { recorder(std::nullopt); });
        return Verdict::swallow;
    }
    if (!(event.flags & Binding::sessionModifierMask))
        return Verdict::pass;
    priorityKeyUps_.insert(event.key);
    if (!event.autorepeat)
        post([recorder, event] { recorder(Binding::recorded(event)); });
    return Verdict::swallow;
}

Verdict HotkeyTap::priorityKeyDown(const KeyEvent& event, const Snapshot& state)
{
    const bool holdOpen = state.keepsOpen || state.latched;
    if (!holdOpen && (state.sessionModifiers & ~event.flags))
        return Verdict::pass;
    if (swallowedKeyUps_.contains(event.key) && event.autorepeat)
        return Verdict::swallow;
    const bool isOpenKey = event.key == Key::returnKey || event.key == Key::enter;
    if (!Key::isArrow(event.key) && !isOpenKey && event.key != Key::deleteKey)
        return Verdict::pass;
    priorityKeyUps_.insert(event.key);
    if (!event.autorepeat)
        send(Key::isArrow(event.key) ? Action::arrow(event.key)
                                     : Action(event.key == Key::deleteKey ? Kind::back : Kind::open));
    return Verdict::swallow;
}
