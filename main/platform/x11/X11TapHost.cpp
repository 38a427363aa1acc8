/*
 * Runs the X side of the key taps on one thread, the run loop of the first tap created, and
 * carries calls from other threads over to it. Events are read there, translated, and offered to
 * the chains of taps, whose verdict decides whether a key goes on to the application. What is
 * grabbed follows from the combined claim of the chains, so it is worked out again when a tap is
 * claimed, enabled or removed. The connection is used on that thread, while the run loop and the
 * remembered repeat rate are read under the lock.
 */
#include "platform/x11/X11TapHost.h"

namespace platform::x11 {

// The parameter has been moved from by now, so the keyboard is opened with the member, which must
// therefore be declared before it.
X11TapHost::X11TapHost(QByteArray display) : display_(std::move(display)), keyboard_(X11KeyboardState::open(display_))
{
}

X11TapHost::~X11TapHost()
{
    std::shared_ptr<RunLoopThread> runLoop;
    {
        std::lock_guard guard(lock_);
        runLoop = runLoop_;
    }
    if (!runLoop)
        return;
    // The flag is cleared on the thread where queued tasks check it, so a task still waiting there
    // does nothing rather than reach into a destroyed host.
    const Task close = [this] {
        *alive_ = false;
        tapConnection_.reset();
    };
    if (runLoop->isCurrent())
        close();
    else
        runLoop->sync(close);
}

std::optional<TapId> X11TapHost::create(TapLocation location, EventMask mask, std::shared_ptr<RunLoopThread> runLoop,
                                        Callback callback)
{
    if (!runLoop || !callback)
        return std::nullopt;
    std::shared_ptr<RunLoopThread> hostLoop;
    {
        std::lock_guard guard(lock_);
        // A later tap keeps its own run loop in the chains, but the connection stays on the first
        // one's.
        if (!runLoop_)
            runLoop_ = runLoop;
        hostLoop = runLoop_;
    }
    bool attached = true;
    onTapThread([&] {
        // A connection that already exists is shared. When attaching fails, the run loop is
        // forgotten, so that a later tap can try again on its own.
        if (tapConnection_ || attach(hostLoop))
            return;
        attached = false;
        std::lock_guard guard(lock_);
        runLoop_.reset();
    });
    if (!attached)
        return std::nullopt;
    return chains_.add(location, mask, std::move(runLoop), std::move(callback));
}

bool X11TapHost::attach(const std::shared_ptr<RunLoopThread>& runLoop)
{
    // Built up in a local and stored only when every part is there, so a failure at any step
    // leaves no half-made connection behind.
    auto tap = std::make_unique<TapConnection>();
    tap->connection = Connection::open(display_);
    if (!tap->connection)
        return false;
    tap->events = X11TapEvents::attach(*tap->connection);
    if (!tap->events)
        return false;
    tap->grabs = std::make_unique<X11KeyGrabs>(*tap->connection, tap->events->modifierMap());
    tap->watch = DescriptorWatch::start(tap->connection->fd(), runLoop, [this] { readEvents(); });
    if (!tap->watch)
        return false;
    tapConnection_ = std::move(tap);
    rememberKeyRepeat();
    readEventsLater();
    return true;
}

void X11TapHost::onTapThread(const Task& work)
{
    // Copied out so that the lock is not held while the work runs: attach, for one, takes it again
    // to store the repeat rate.
    std::shared_ptr<RunLoopThread> runLoop;
    {
        std::lock_guard guard(lock_);
        runLoop = runLoop_;
    }
    if (!runLoop)
        return;
    // Either way the work is done on return, which callers rely on when it writes to their locals.
    if (runLoop->isCurrent())
        work();
    else
        runLoop->sync(work);
}

void X11TapHost::enable(TapId tap, bool enabled)
{
    if (chains_.setEnabled(tap, enabled))
        onTapThread([this] { updateGrabs(); });
}

void X11TapHost::remove(TapId tap)
{
    if (chains_.remove(tap))
        onTapThread([this] { updateGrabs(); });
}

bool X11TapHost::claim(TapId tap, const KeyClaim& claim)
{
    if (!chains_.setClaim(tap, claim))
        return false;
    // Stays false when there is no run loop or no connection, so the claim is then reported as not
    // held.
    bool held = false;
    onTapThread([&] { held = updateGrabs(); });
    return held;
}

bool X11TapHost::updateGrabs()
{
    if (!tapConnection_)
        return false;
    const KeyClaim claim = chains_.combinedClaim();
    X11KeyGrabs& grabs = *tapConnection_->grabs;
    const bool hadKeyboard = grabs.holdsKeyboard();
    // The two grabs are separate statements so that the keyboard is still tried when a chord
    // fails; the result is true only when both hold.
    const bool chordsHeld = grabs.holdChords(claim.chords);
    const bool keyboardHeld = grabs.holdKeyboard(claim.everyKey);
    readEventsLater();
    if (hadKeyboard && !grabs.holdsKeyboard())
        releaseHeldKeysLater();
    return chordsHeld && keyboardHeld;
}

void X11TapHost::releaseHeldKeysLater()
{
    // Waiting events are read first, so a real release already received takes its key out of the
    // held set and the taps do not hear of it twice.
    onTapThreadLater([this] {
        readEvents();
        if (tapConnection_)
            for (const KeyEvent& release : tapConnection_->events->releaseHeldKeys())
                chains_.deliver(release);
    });
}

bool X11TapHost::followKeymapIfChanged()
{
    if (!keymapChanged_)
        return false;
    keymapChanged_ = false;
    followKeymap();
    return true;
}

void X11TapHost::followKeymap()
{
    // The map is read again first, because the grabs are remapped from it. Only if remap returns
    // true are the grabs made again, and only if they cannot all be held are the claimants told.
    tapConnection_->events->rereadKeymap();
    if (keyboard_)
        keyboard_->rereadModifierMap();
    if (tapConnection_->grabs->remap(tapConnection_->events->modifierMap()) && !updateGrabs())
        chains_.notifyClaimants(EventType::tapClaimLost);
}

void X11TapHost::rememberKeyRepeat()
{
    // The server is asked before the lock is taken, so keyRepeat on another thread does not wait
    // for the answer.
    const KeyRepeatRate rate = X11KeyboardState::readKeyRepeat(*tapConnection_->connection);
    std::lock_guard guard(lock_);
    keyRepeat_ = rate;
}

// Waiting for a reply can move events from the socket into the connection's own queue, where the
// watched descriptor no longer announces them; a posted read picks them up.
void X11TapHost::readEventsLater()
{
    onTapThreadLater([this] { readEvents(); });
}

void X11TapHost::onTapThreadLater(const Task& work)
{
    std::shared_ptr<RunLoopThread> runLoop;
    {
        std::lock_guard guard(lock_);
        runLoop = runLoop_;
    }
    // The task holds the flag itself, not through the host, which may be gone when the task runs.
    if (runLoop)
        runLoop->async([work, alive = alive_] {
            if (*alive)
                work();
        });
}

void X11TapHost::readEvents()
{
    // A nested call, such as one made while an event is being handled, returns at once and leaves
    // the remaining events to the outer loop.
    if (reading_ || !tapConnection_)
        return;
    reading_ = true;
    // Following a keyboard change waits for answers, which takes in events behind them.
    do {
        while (XEvent event = tapConnection_->connection->pollEvent())
            handle(*event);
    } while (followKeymapIfChanged());
    reading_ = false;
}

void X11TapHost::handle(const xcb_generic_event_t& event)
{
    X11TapEvents& events = *tapConnection_->events;
    // One change of the keyboard brings several notices: it is followed once, before the
    // next event is read with it, or once the events at hand are read.
    if (events.isKeymapChange(event)) {
        keymapChanged_ = true;
        return;
    }
    followKeymapIfChanged();
    if (events.isRepeatChange(event)) {
        rememberKeyRepeat();
        return;
    }
    if (const auto key = events.key(event)) {
        // A key without an event, such as a modifier, passes without the taps being asked.
        const Verdict verdict = key->event ? chains_.deliver(*key->event) : Verdict::pass;
        if (verdict == Verdict::pass && key->event && key->event->type == EventType::keyDown)
            events.forgetPress(key->event->key);
        // Answers the press that froze the keyboard under a passive grab; without a
        // freeze the server ignores it.
        xcb_connection_t* c = tapConnection_->connection->xcb();
        // Swallowing lets the keyboard run on without the press reaching the application;
        // replaying has the server process it again as if the grab had not caught it.
        xcb_allow_events(c, verdict == Verdict::swallow ? XCB_ALLOW_ASYNC_KEYBOARD : XCB_ALLOW_REPLAY_KEYBOARD,
                         key->time);
        // The keyboard stays frozen until the server has the answer, so it cannot wait in the
        // buffer.
        xcb_flush(c);
        return;
    }
    if (const auto other = events.other(event))
        chains_.deliver(*other);
}

uint64_t X11TapHost::currentFlags() const { return keyboard_ ? keyboard_->flags() : 0; }

bool X11TapHost::isKeyDown(int64_t key) const { return keyboard_ && keyboard_->isKeyDown(key); }

KeyRepeatRate X11TapHost::keyRepeat() const
{
    {
        // The remembered rate is renewed on each repeat change. Until a tap connection has stored
        // one, the separate keyboard state is asked, and without that the default is returned.
        std::lock_guard guard(lock_);
        if (keyRepeat_)
            return *keyRepeat_;
    }
    return keyboard_ ? keyboard_->keyRepeat() : KeyRepeatRate{};
}

} // namespace platform::x11
