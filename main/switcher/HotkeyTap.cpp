/*
 * Runs keyboard taps on a thread of their own and posts the resulting actions to the main
 * dispatcher. start brings up that thread, which creates a general tap and a priority tap for
 * arrows and then claims keys from the host. Session, search and binding state is shared between
 * threads under lock_ and read as one snapshot. Changes that affect the claim update the fields
 * first and then call publishClaim, which takes lock_ itself, so callers release it beforehand.
 */
#include "switcher/HotkeyTap.h"

#include "platform/settings/Settings.h"
#include "windows/Log.h"

#include <limits>

using platform::KeyEvent;
using platform::TapHost;
using platform::TapLocation;
using platform::Verdict;

namespace {

const QString keepsSwitcherOpenKey = QStringLiteral("PavrelleKeepsSwitcherOpen");
const QString bindingsKey = QStringLiteral("PavrelleSwitcherBindings");
const QString olderShortcutKey = QStringLiteral("PavrelleSwitcherShortcut");

const QString tapThreadName = QStringLiteral("Pavrelle.EventTap");
const QString sessionLocation = QStringLiteral("session");
const QString hidLocation = QStringLiteral("hid");

const QString startedNotice = QStringLiteral("key monitoring started (%1)");
const QString notStartedError = QStringLiteral("key monitoring could not start (%1); accessibility trusted: %2");
const QString hidUnavailableNotice = QStringLiteral("HID arrow tap unavailable; using session head");
const QString priorityTapError = QStringLiteral("arrow priority tap could not be created");
const QString claimRefusedError =
    QStringLiteral("keys could not be claimed: another program holds a shortcut or the keyboard; trying again at the next change");

// Left mouse down, key down, key up, flags changed.
constexpr platform::EventMask keyTapMask = 0x1C02;
// Key down, key up.
constexpr platform::EventMask priorityArrowMask = 0xC00;

// A name other than "session" or "hid" falls back to the annotated session.
TapLocation tapLocation(const QString& name)
{
    if (name == sessionLocation)
        return TapLocation::session;
    if (name == hidLocation)
        return TapLocation::hid;
    return TapLocation::annotatedSession;
}

} // namespace

HotkeyTap::HotkeyTap()
    : configuredBindings_(storedBindings()),
      keepsSwitcherOpen_(platform::Settings::shared().boolValue(keepsSwitcherOpenKey).value_or(false))
{
}

HotkeyTap& HotkeyTap::shared()
{
    // Owned by a shared_ptr because weak_from_this would otherwise yield an empty pointer, and the
    // callbacks and posted tasks that lock it would do nothing.
    static const std::shared_ptr<HotkeyTap> instance = std::make_shared<HotkeyTap>();
    return *instance;
}

// Falls back in steps: the stored bindings, then a Tab binding made from the older shortcut
// setting, then Tab with the command shortcut. Bytes that do not decode are treated like absent
// ones.
QList<HotkeyTap::Binding> HotkeyTap::storedBindings()
{
    const auto& settings = platform::Settings::shared();
    if (const auto data = settings.bytesValue(bindingsKey))
        if (auto bindings = Binding::decode(*data))
            return *bindings;
    const auto older = Shortcut::fromRawValue(settings.stringValue(olderShortcutKey).value_or(QString()));
    const Shortcut shortcut = older.value_or(Shortcut{Shortcut::Case::command});
    return {Binding{Key::tab, shortcut.modifiers(), QStringLiteral("Tab"), true}};
}

// Blocks the caller until the tap thread reports its result. While running, a further call returns
// true and ignores the location given; after a failure the whole setup is tried again.
bool HotkeyTap::start(const QString& location)
{
    if (isRunning_)
        return true;
    auto& dispatcher = platform::Dispatcher::shared();
    std::shared_ptr<platform::RunLoopThread> thread = dispatcher.thread(tapThreadName, platform::Qos::userInteractive);
    std::shared_ptr<platform::Semaphore> started = dispatcher.semaphore(0);
    auto result = std::make_shared<bool>(false);
    thread->async([weak = weak_from_this(), thread, started, result, where = tapLocation(location)] {
        if (auto self = weak.lock())
            *result = self->runTapThread(thread, where);
        // Signalled outside the condition, so the caller's endless wait also ends when the object
        // could not be locked; the result then stays false.
        started->signal();
    });
    started->wait(std::numeric_limits<platform::Seconds>::infinity());

    isRunning_ = *result;
    locationName_ = isRunning_ ? location : QString();
    if (isRunning_)
        Log::notice(Log::Category::tap, startedNotice.arg(location));
    else
        Log::error(Log::Category::tap, notStartedError.arg(location, TapHost::shared().isTrusted() ? "true" : "false"));
    return isRunning_;
}

// Runs on the tap thread. A step that fails takes back the earlier ones, leaving neither taps nor
// a stored run loop behind.
bool HotkeyTap::runTapThread(const std::shared_ptr<platform::RunLoopThread>& runLoop, TapLocation location)
{
    auto& host = TapHost::shared();
    const auto tap = host.create(location, keyTapMask, runLoop,
                                 callbackTo([](HotkeyTap& self, const KeyEvent& event) { return self.handle(event); }));
    if (!tap)
        return false;
    {
        // Stored before installPriorityArrows, which fetches the run loop through tapRunLoop.
        std::lock_guard guard(lock_);
        tapRunLoop_ = runLoop;
    }
    if (!installPriorityArrows()) {
        host.remove(*tap);
        std::lock_guard guard(lock_);
        tapRunLoop_.reset();
        return false;
    }
    tap_ = tap;
    host.enable(*tap, true);
    const platform::KeyClaim claim = claimFor(snapshot());
    // Only this first claim is decisive: if it is refused, both taps are removed and start fails.
    // A later refusal in publishClaim is merely noted, and the taps stay.
    if (!host.claim(*tap, claim)) {
        host.remove(*tap);
        host.remove(*priorityArrowTap_);
        tap_.reset();
        priorityArrowTap_.reset();
        std::lock_guard guard(lock_);
        tapRunLoop_.reset();
        return false;
    }
    followEveryKey(claim.everyKey);
    return true;
}

template <class Handler>
TapHost::Callback HotkeyTap::callbackTo(Handler handler)
{
    // The weak reference keeps a tap from prolonging the object's life; once the object is gone,
    // events pass through unhandled.
    return [weak = weak_from_this(), handler](const KeyEvent& event) {
        auto self = weak.lock();
        return self ? handler(*self, event) : Verdict::pass;
    };
}

// Called at start and again for each new session. If neither location yields a tap, it returns
// false and leaves any previous priority tap in use.
bool HotkeyTap::installPriorityArrows()
{
    auto& host = TapHost::shared();
    const std::shared_ptr<platform::RunLoopThread> runLoop = tapRunLoop();
    auto callback = callbackTo([](HotkeyTap& self, const KeyEvent& event) { return self.handlePriorityArrow(event); });
    auto tap = host.create(TapLocation::hid, priorityArrowMask, runLoop, callback);
    if (!tap) {
        Log::count(Log::Category::tap, hidUnavailableNotice);
        tap = host.create(TapLocation::session, priorityArrowMask, runLoop, callback);
    }
    if (!tap) {
        Log::error(Log::Category::tap, priorityTapError);
        return false;
    }
    // The old tap goes only once its replacement exists.
    if (priorityArrowTap_)
        host.remove(*priorityArrowTap_);
    priorityArrowTap_ = tap;
    host.enable(*tap, true);
    return true;
}

void HotkeyTap::reenable(std::optional<platform::TapId> tap, platform::EventType notice,
                         const ReenableNotices& messages)
{
    if (tap)
        TapHost::shared().enable(*tap, true);
    Log::count(Log::Category::tap,
               notice == platform::EventType::tapDisabledByTimeout ? messages.timeout : messages.userInput);
}

// A press that goes on to an application gets its own release: one held back
// earlier whose release never came must not swallow it.
Verdict HotkeyTap::forgetReleaseWhenPassed(const KeyEvent& event, Verdict verdict, QSet<int64_t>& heldBack)
{
    // Autorepeats do not clear the mark, so a key whose first press was held back still counts as
    // held back while it repeats.
    if (event.type == platform::EventType::keyDown && !event.autorepeat && verdict == Verdict::pass)
        heldBack.remove(event.key);
    return verdict;
}

bool HotkeyTap::enabled() const
{
    std::lock_guard guard(lock_);
    return enabledFlag_;
}

void HotkeyTap::setEnabled(bool enabled)
{
    {
        std::lock_guard guard(lock_);
        enabledFlag_ = enabled;
        // Disabling also drops the active session, and enabling again does not bring it back.
        if (!enabled)
            active_ = false;
    }
    publishClaim();
}

bool HotkeyTap::keepOpen() const
{
    std::lock_guard guard(lock_);
    return keepsSwitcherOpen_;
}

void HotkeyTap::setKeepOpen(bool keepOpen)
{
    {
        std::lock_guard guard(lock_);
        keepsSwitcherOpen_ = keepOpen;
    }
    platform::Settings::shared().setBool(keepsSwitcherOpenKey, keepOpen);
}

void HotkeyTap::setActive(bool active, SessionNumber session)
{
    if (active) {
        claimSession(markActive(session));
        return;
    }
    {
        std::lock_guard guard(lock_);
        // A late end for session 4 must not stop session 5 if that has begun in the meantime, so
        // the numbers have to agree.
        if (session == session_) {
            active_ = false;
            sessionLatched_ = false;
        }
    }
    publishClaim();
}

// Returns true only on the change from inactive to active. Marking a session that is already
// active updates the number but does not make claimSession renew the priority tap.
bool HotkeyTap::markActive(SessionNumber session)
{
    std::lock_guard guard(lock_);
    const bool began = !active_;
    active_ = true;
    session_ = session;
    return began;
}

void HotkeyTap::claimSession(bool began)
{
    publishClaim();
    const std::shared_ptr<platform::RunLoopThread> runLoop = tapRunLoop();
    if (!began || !runLoop)
        return;
    // Each new session puts a fresh priority tap at the head of its level, after
    // the event at hand has been answered.
    runLoop->async([weak = weak_from_this()] {
        // Looked at again when the task runs, since the session may have ended while it was
        // queued.
        auto self = weak.lock();
        if (self && self->snapshot().active)
            self->installPriorityArrows();
    });
}

void HotkeyTap::setSearching(bool searching)
{
    {
        std::lock_guard guard(lock_);
        searching_ = searching;
        // Starting or ending a search both require the field to report its keys anew through
        // searchFieldTookKeys. The latch below is set but not cleared here: it outlasts the search
        // until setActive or endSessionFromTap resets it.
        searchFieldHasKeys_ = false;
        if (searching)
            sessionLatched_ = true;
    }
    publishClaim();
}

void HotkeyTap::searchFieldTookKeys()
{
    {
        std::lock_guard guard(lock_);
        searchFieldHasKeys_ = true;
    }
    publishClaim();
}

bool HotkeyTap::shouldCommitOnRelease() const
{
    const Snapshot state = snapshot();
    // The taps may have read keys past the session's first Tab before the main thread
    // opened it: once they began a search, the session stays open when the modifier
    // goes up, as it does for the taps themselves.
    if (state.keepsOpen || state.searching || state.latched)
        return false;
    const uint64_t held = TapHost::shared().currentFlags() | readFlags_.load();
    // True when at least one session modifier is missing from both sources. With session modifiers
    // 0b11 and 0b01 held, 0b11 & ~0b01 leaves 0b10, so the session commits; without session
    // modifiers the result is false.
    return (state.sessionModifiers & ~held) != 0;
}

QList<HotkeyTap::Binding> HotkeyTap::bindings() const
{
    std::lock_guard guard(lock_);
    return configuredBindings_;
}

void HotkeyTap::setBindings(const QList<Binding>& bindings)
{
    {
        std::lock_guard guard(lock_);
        configuredBindings_ = bindings;
    }
    platform::Settings::shared().setBytes(bindingsKey, Binding::encode(bindings));
    // Comes after the fields are updated, because the claim is computed from them and would
    // otherwise be able to follow the old bindings.
    publishClaim();
}

void HotkeyTap::recordShortcut(Recorder recorder)
{
    {
        std::lock_guard guard(lock_);
        recorder_ = std::move(recorder);
    }
    // The recorder is part of the snapshot from which the claim is computed, so replacing it calls
    // for a new claim.
    publishClaim();
}

// The forward lookup runs first, so a binding stored with exactly the pressed modifiers wins over
// running another Tab binding backward. Bindings that are not live are skipped, and among equal
// ones the first in the list is taken.
std::optional<HotkeyTap::Match> HotkeyTap::match(int64_t key, uint64_t flags, const QList<Binding>& bindings)
{
    const auto firstWith = [&](uint64_t wanted, bool backward) -> std::optional<Match> {
        for (const Binding& binding : bindings)
            if (binding.isLive() && binding.key == key && binding.rawFlags == wanted)
                return Match{Binding{binding.key, wanted, binding.keyName, binding.enabled}, backward};
        return std::nullopt;
    };
    if (auto forward = firstWith(flags & Binding::modifierMask, false))
        return forward;
    // Shift with Tab runs any Tab binding backward.
    if ((flags & platform::ModifierFlag::shift) && key == Key::tab)
        return firstWith(flags & Binding::sessionModifierMask, true);
    return std::nullopt;
}

// Copies the state under one lock, so a decision based on it cannot mix values from before and
// after a change. The initializers are positional and must follow the order of Snapshot's members.
HotkeyTap::Snapshot HotkeyTap::snapshot() const
{
    std::lock_guard guard(lock_);
    return Snapshot{enabledFlag_, active_,    session_,           sessionModifiers_, keepsSwitcherOpen_,
                    configuredBindings_, searching_, searchFieldHasKeys_, sessionLatched_,    recorder_};
}

std::shared_ptr<platform::RunLoopThread> HotkeyTap::tapRunLoop() const
{
    std::lock_guard guard(lock_);
    return tapRunLoop_;
}

// Takes no session number, unlike setActive, and so ends whichever session is current.
void HotkeyTap::endSessionFromTap()
{
    {
        std::lock_guard guard(lock_);
        active_ = false;
        sessionLatched_ = false;
    }
    publishClaim();
}

void HotkeyTap::publishClaim()
{
    const std::shared_ptr<platform::RunLoopThread> runLoop = tapRunLoop();
    // Before start there is no run loop and nothing to update; runTapThread makes the first claim
    // from the state it finds then.
    if (!runLoop)
        return;
    // On the tap thread the claim changes before the event at hand is answered, so
    // no key slips past between a session's start and its claim.
    const auto apply = [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || !self->tap_)
            return;
        // The state is read when the task runs, not when it was queued, so several quick changes
        // settle on the latest one.
        const platform::KeyClaim claim = claimFor(self->snapshot());
        self->noteClaim(TapHost::shared().claim(*self->tap_, claim));
        self->followEveryKey(claim.everyKey);
    };
    if (runLoop->isCurrent())
        apply();
    else
        runLoop->async(apply);
}

void HotkeyTap::noteClaim(bool held)
{
    // Logs only the change from held to refused: the results refused, refused, held, refused log
    // two errors, not three.
    if (!held && !claimRefused_)
        Log::error(Log::Category::tap, claimRefusedError);
    claimRefused_ = !held;
}

// Switching to every key takes effect at once, while switching back waits for one more turn of the
// run loop.
void HotkeyTap::followEveryKey(bool everyKey)
{
    everyKeyClaimed_ = everyKey;
    if (everyKey) {
        everyKeyComes_ = true;
        return;
    }
    const std::shared_ptr<platform::RunLoopThread> runLoop = tapRunLoop();
    if (!runLoop)
        return;
    // Keys the host took while it held every key reach the taps before this runs.
    runLoop->async([weak = weak_from_this()] {
        // Copies the current flag instead of writing false: if every key was claimed again before
        // this task ran, the value must stay true.
        if (auto self = weak.lock())
            self->everyKeyComes_ = self->everyKeyClaimed_;
    });
}

void HotkeyTap::send(const Action& action)
{
    // The action is captured by value, as the caller's reference may be gone when the task runs.
    // The handler is looked up on the main dispatcher, and the action is dropped if the object or
    // the handler is missing.
    post([weak = weak_from_this(), action] {
        auto self = weak.lock();
        if (self && self->handler)
            self->handler(action);
    });
}

// Queues the work and returns, so the tap thread can answer its event without waiting for the main
// thread.
void HotkeyTap::post(std::function<void()> work) { platform::Dispatcher::shared().main().async(std::move(work)); }
