// The key tap: the shortcut itself, modifier releases, the keys of a session and
// the typing that starts a search.
#include "switcher/HotkeyTap.h"

#include <array>
#include <utility>

using platform::EventType;
using platform::KeyEvent;
using platform::Verdict;
using platform::ModifierFlag::command;
using platform::ModifierFlag::shift;
using Kind = HotkeyTapAction::Kind;
using Key = HotkeyTapKey;

namespace {

const std::array<std::pair<int64_t, Kind>, 4> commandKeys{{
    {Key::w, Kind::closeWindow},
    {Key::m, Kind::minimizeWindow},
    {Key::h, Kind::hideApp},
    {Key::q, Kind::quitApp},
}};

// With the command keys, these also act while searching.
const std::array<std::pair<int64_t, Kind>, 2> moreSearchCommandKeys{{
    {Key::t, Kind::newTab},
    {Key::p, Kind::pin},
}};

template <size_t N>
std::optional<Kind> lookup(const std::array<std::pair<int64_t, Kind>, N>& table, int64_t key)
{
    for (const auto& [code, kind] : table)
        if (code == key)
            return kind;
    return std::nullopt;
}

std::optional<Kind> searchCommand(int64_t key)
{
    const auto kind = lookup(commandKeys, key);
    return kind ? kind : lookup(moreSearchCommandKeys, key);
}

const HotkeyTap::ReenableNotices keyTapReenabled{QStringLiteral("key tap re-enabled after timeout"),
                                                 QStringLiteral("key tap re-enabled after user input")};

uint64_t modifiersOf(const KeyEvent& event) { return event.flags & HotkeyTapBinding::sessionModifierMask; }

} // namespace

// Outside a session only the bindings (and, for Tab, their backward Shift form) need
// to reach the taps; while searching also the Command keys that still act; during a
// session or a recording every key. A search goes on claiming every key until its
// field has the keys: given back earlier, a key typed meanwhile would reach the
// application in front.
platform::KeyClaim HotkeyTap::claimFor(const Snapshot& state)
{
    platform::KeyClaim claim;
    const bool typingReachesField = state.searching && state.searchFieldHasKeys;
    claim.everyKey = bool(state.recorder) || (state.enabled && state.active && !typingReachesField);
    if (!state.enabled)
        return claim;
    const auto add = [&](int64_t key, uint64_t flags) {
        const platform::KeyChord chord{key, flags};
        if (!claim.chords.contains(chord))
            claim.chords.append(chord);
    };
    for (const Binding& binding : state.bindings) {
        if (!binding.isLive())
            continue;
        add(binding.key, binding.rawFlags);
        add(binding.key, binding.rawFlags | shift);
    }
    if (state.searching) {
        for (const auto& [key, kind] : commandKeys)
            add(key, command);
        for (const auto& [key, kind] : moreSearchCommandKeys)
            add(key, command);
    }
    return claim;
}

Verdict HotkeyTap::handle(const KeyEvent& event)
{
    if (event.type == EventType::keyDown || event.type == EventType::keyUp || event.type == EventType::flagsChanged)
        readFlags_.store(event.flags);
    return forgetReleaseWhenPassed(event, decideKeyTap(event), swallowedKeyUps_);
}

Verdict HotkeyTap::decideKeyTap(const KeyEvent& event)
{
    if (platform::isTapDisabledNotice(event.type)) {
        reenable(tap_, event.type, keyTapReenabled);
        return Verdict::pass;
    }
    if (event.type == EventType::tapClaimLost) {
        noteClaim(false);
        return Verdict::pass;
    }
    if (event.type == EventType::leftMouseDown) {
        const Snapshot state = snapshot();
        if (state.active && state.enabled)
            send(Action::mouseDown(event.location));
        return Verdict::pass;
    }
    if (event.type == EventType::keyUp && swallowedKeyUps_.remove(event.key)) {
        if (event.key == Key::tab)
            send(Action(Kind::tabUp));
        else if (Key::isArrow(event.key) || event.key == Key::space)
            send(Action(Kind::arrowUp));
        return Verdict::swallow;
    }
    const Snapshot state = snapshot();
    if (!state.enabled)
        return Verdict::pass;
    switch (event.type) {
    case EventType::keyDown:
        optionTap_.pending = false;
        return state.searching ? keyDownSearching(event, state) : keyDownHeld(event, state);
    case EventType::flagsChanged:
        return flagsChanged(event, state);
    case EventType::keyUp:
        return state.active && !state.searching ? Verdict::swallow : Verdict::pass;
    default:
        return Verdict::pass;
    }
}

Verdict HotkeyTap::flagsChanged(const KeyEvent& event, const Snapshot& state)
{
    if (optionTap_.flagsChanged(event.flags, state.active, state.keepsOpen)) {
        endSessionFromTap();
        send(Action(Kind::release));
        return Verdict::pass;
    }
    if (state.searching)
        return Verdict::pass;
    if (state.active && !state.keepsOpen && !state.latched && (state.sessionModifiers & ~event.flags)) {
        endSessionFromTap();
        send(Action(Kind::release));
    }
    return Verdict::pass;
}

// While searching, typing belongs to the search field; only the bindings and the
// Command keys of the session still act. Until the field has the keys, the taps hand
// it the typing themselves.
Verdict HotkeyTap::keyDownSearching(const KeyEvent& event, const Snapshot& state)
{
    if (const auto found = match(event.key, event.flags, state.bindings)) {
        swallowedKeyUps_.insert(event.key);
        if (!event.autorepeat)
            send(event.key == Key::space ? Action(Kind::spaceRow) : Action::tab(found->backward, false, state.session));
        return Verdict::swallow;
    }
    const auto command = searchCommand(event.key);
    if (modifiersOf(event) == platform::ModifierFlag::command && !(event.flags & shift) && command) {
        swallowedKeyUps_.insert(event.key);
        if (!event.autorepeat)
            send(Action(*command));
        return Verdict::swallow;
    }
    return everyKeyComes_ ? typeIntoSearchField(event) : Verdict::pass;
}

// Goes the same way as the key that started the search, so the field gets the keys in order.
Verdict HotkeyTap::typeIntoSearchField(const KeyEvent& event)
{
    swallowedKeyUps_.insert(event.key);
    send(Action::typeInSearch(event));
    return Verdict::swallow;
}

Verdict HotkeyTap::keyDownHeld(const KeyEvent& event, const Snapshot& state)
{
    if (event.key == Key::t && swallowedKeyUps_.contains(event.key) && event.autorepeat)
        return Verdict::swallow;
    if (const auto found = match(event.key, event.flags, state.bindings))
        return trigger(event, found, state);
    if (!state.active)
        return Verdict::pass;
    if (state.keepsOpen)
        return keepOpenKeyDown(event, state);
    if (event.key == Key::f && modifiersOf(event) == command)
        return event.flags & shift ? swallowUntilRelease(event.key) : startSearch(event, std::nullopt);
    return sessionKey(event, state);
}

Verdict HotkeyTap::keepOpenKeyDown(const KeyEvent& event, const Snapshot& state)
{
    const uint64_t modifiers = modifiersOf(event);
    if (event.key == Key::f && modifiers == command)
        return event.flags & shift ? swallowUntilRelease(event.key) : startSearch(event, std::nullopt);
    if (event.key == Key::f && modifiers)
        return swallowUntilRelease(event.key);
    if (event.key == Key::tab)
        return modifiers ? swallowUntilRelease(event.key) : trigger(event, std::nullopt, state);
    if (!modifiers && Key::textEntry().contains(event.key))
        return startSearch(event, event);
    return sessionKey(event, state);
}

Verdict HotkeyTap::swallowUntilRelease(int64_t key)
{
    swallowedKeyUps_.insert(key);
    return Verdict::swallow;
}

Verdict HotkeyTap::startSearch(const KeyEvent& event, std::optional<KeyEvent> replay)
{
    setSearching(true);
    swallowedKeyUps_.insert(event.key);
    send(Action::search(std::move(replay)));
    return Verdict::swallow;
}

// A binding matched, or a plain Tab while the switcher is held open.
Verdict HotkeyTap::trigger(const KeyEvent& event, const std::optional<Match>& found, const Snapshot& state)
{
    if (event.autorepeat)
        return Verdict::swallow;
    if (found && !state.active) {
        std::lock_guard guard(lock_);
        sessionModifiers_ = found->binding.rawFlags & ~shift;
    }
    const SessionNumber session = state.active ? state.session : state.session + 1;
    const bool began = markActive(session);
    swallowedKeyUps_.insert(event.key);
    if (state.active && event.key == Key::space)
        send(Action(Kind::spaceRow));
    else
        send(Action::tab(found ? found->backward : bool(event.flags & shift), event.key == Key::tab, session));
    // Claiming the whole keyboard waits for the server's answer; the action goes first.
    // The press is answered only after the claim, so no key slips past it.
    claimSession(began);
    return Verdict::swallow;
}

// Keys pressed during a session; every one is swallowed.
Verdict HotkeyTap::sessionKey(const KeyEvent& event, const Snapshot& state)
{
    swallowedKeyUps_.insert(event.key);
    const uint64_t modifiers = modifiersOf(event);
    const bool commandHeld = event.flags & command;
    const bool sessionModifiersHeld = !(state.sessionModifiers & ~event.flags);
    const auto sendUnlessRepeat = [&](const Action& action) {
        if (!event.autorepeat)
            send(action);
    };
    if (Key::isArrow(event.key))
        sendUnlessRepeat(Action::arrow(event.key));
    else if (event.key == Key::returnKey || event.key == Key::enter)
        sendUnlessRepeat(Action(Kind::open));
    else if (event.key == Key::deleteKey)
        sendUnlessRepeat(Action(Kind::back));
    else if (event.key == Key::escape) {
        endSessionFromTap();
        send(Action(Kind::cancel));
    } else if (event.key == Key::t) {
        if (!(event.flags & shift) && (commandHeld || modifiers == state.sessionModifiers))
            sendUnlessRepeat(Action(Kind::newTab));
    } else if (const auto kind = event.key == Key::p ? std::optional(Kind::pin) : lookup(commandKeys, event.key)) {
        if (commandHeld || (sessionModifiersHeld && modifiers))
            sendUnlessRepeat(Action(*kind));
    }
    return Verdict::swallow;
}
