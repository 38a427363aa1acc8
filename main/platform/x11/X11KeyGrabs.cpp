/*
 * Keeps the key grabs on the root window equal to the claimed chords by granting and releasing
 * only the differences. The set of held grabs contains just what the server accepted, so a refused
 * grab is asked for again at the next holdChords.
 */
#include "platform/x11/X11KeyGrabs.h"

#include "platform/x11/KeyCodes.h"

namespace platform::x11 {

QSet<X11KeyGrabs::Grab> X11KeyGrabs::grabsFor(const QList<KeyChord>& chords) const
{
    QSet<Grab> grabs;
    for (const KeyChord& chord : chords) {
        // A key without an X keycode is passed over and does not make holdChords fail.
        const auto keycode = KeyCodes::xKeycode(chord.key);
        if (!keycode)
            continue;
        const uint16_t modifiers = map_.state(chord.flags);
        // The server matches modifiers exactly, so a chord grabbed without the Caps Lock bit would
        // be missed while Caps Lock is on. One chord with four lock variants gives four grabs.
        for (uint16_t locks : map_.lockVariants())
            grabs.insert(Grab{*keycode, uint16_t(modifiers | locks)});
    }
    return grabs;
}

bool X11KeyGrabs::holdChords(const QList<KeyChord>& chords)
{
    const QSet<Grab> wanted = grabsFor(chords);
    if (wanted == held_)
        return true;
    xcb_connection_t* c = connection_.xcb();
    for (const Grab& g : std::as_const(held_))
        if (!wanted.contains(g))
            xcb_ungrab_key(c, g.keycode, connection_.root(), g.modifiers);
    // Keeps the grabs that are still wanted, so the loop below asks the server only for new ones.
    held_.intersect(wanted);
    bool all = true;
    for (const Grab& g : wanted) {
        if (held_.contains(g))
            continue;
        if (grab(g))
            held_.insert(g);
        else
            all = false;
    }
    settle();
    return all;
}

// Waits until the server has taken the requests so far: keys typed after a change
// must meet the grabs as changed.
void X11KeyGrabs::settle()
{
    xcb_connection_t* c = connection_.xcb();
    // The reply's content is of no interest; the server handles a connection's requests in order,
    // so its arrival shows that the earlier ones are done.
    XReply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Sync keyboard mode: the keyboard stays frozen after the press until the tap answers.
bool X11KeyGrabs::grab(const Grab& g)
{
    xcb_connection_t* c = connection_.xcb();
    const xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 0, connection_.root(), g.modifiers, g.keycode,
                                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
    XReply<xcb_generic_error_t> error(xcb_request_check(c, cookie));
    return !error;
}

bool X11KeyGrabs::remap(const ModifierMap& map)
{
    if (map == map_)
        return false;
    // The release has to name the same modifiers as the grab did, so it runs before the held set
    // is emptied and the map replaced.
    for (const Grab& g : std::as_const(held_))
        xcb_ungrab_key(connection_.xcb(), g.keycode, connection_.root(), g.modifiers);
    held_.clear();
    map_ = map;
    return true;
}

bool X11KeyGrabs::holdKeyboard(bool hold)
{
    xcb_connection_t* c = connection_.xcb();
    if (!hold) {
        if (keyboardHeld_) {
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            keyboardHeld_ = false;
            settle();
        }
        return true;
    }
    if (keyboardHeld_)
        return true;
    // Another client's grab is told by the reply's status, not by an error, so both a missing
    // reply and a status other than success count as not held.
    XReply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(
        c,
        xcb_grab_keyboard(c, 0, connection_.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    keyboardHeld_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    return keyboardHeld_;
}

} // namespace platform::x11
