/*
 * Turns typing and clicks into events, injects them into the tap host and returns the host's
 * verdict. The held modifiers are kept between calls, so a hold marks every later event until it
 * is lifted.
 */
#include "support/SimKeyboard.h"

using platform::EventType;
using platform::KeyEvent;
using platform::Verdict;

Verdict SimKeyboard::hold(uint64_t modifiers) { return changeFlags(flags_ | modifiers); }

// Clears only the given bits: with 3 held, lifting 1 leaves 2. Lifting a modifier that is not held
// still sends an event.
Verdict SimKeyboard::lift(uint64_t modifiers) { return changeFlags(flags_ & ~modifiers); }

Verdict SimKeyboard::press(int64_t key, const QString& characters)
{
    return keyEvent(EventType::keyDown, key, false, characters);
}

// Differs from a press by its autorepeat mark and its lack of characters.
Verdict SimKeyboard::repeat(int64_t key) { return keyEvent(EventType::keyDown, key, true, {}); }

Verdict SimKeyboard::release(int64_t key) { return keyEvent(EventType::keyUp, key, false, {}); }

Verdict SimKeyboard::click(QPointF location)
{
    KeyEvent event;
    event.type = EventType::leftMouseDown;
    event.flags = flags_;
    event.location = location;
    return host_.inject(event);
}

Verdict SimKeyboard::changeFlags(uint64_t flags)
{
    // Stored before the event is built, so the event reports the state after the change: lifting
    // the last modifier sends 0.
    flags_ = flags;
    KeyEvent event;
    event.type = EventType::flagsChanged;
    event.flags = flags_;
    return host_.inject(event);
}

Verdict SimKeyboard::keyEvent(EventType type, int64_t key, bool autorepeat, const QString& characters)
{
    KeyEvent event;
    event.type = type;
    event.key = key;
    event.flags = flags_;
    event.autorepeat = autorepeat;
    event.charactersIgnoringModifiers = characters;
    return host_.inject(event);
}
