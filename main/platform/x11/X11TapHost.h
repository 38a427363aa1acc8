#pragma once

#include "platform/keytaps/TapChains.h"
#include "platform/x11/Connection.h"
#include "platform/x11/DescriptorWatch.h"
#include "platform/x11/ModifierMap.h"
#include "platform/x11/X11KeyGrabs.h"
#include "platform/x11/X11KeyboardState.h"
#include "platform/x11/X11TapEvents.h"

#include <memory>
#include <mutex>

namespace platform::x11 {

// Key taps on an X server. Keys reach the taps through grabs: the chords the taps
// claim are grabbed passively and held until the taps answer (swallowed: the
// keyboard goes on; passed: the press is replayed to the focused window), and while
// a tap claims every key the whole keyboard is grabbed. Modifier changes and left
// button presses are watched, not grabbed. The X connection belongs to the run-loop
// thread of the first tap; events are read and answered there.
class X11TapHost final : public TapHost {
public:
    // `display` empty: $DISPLAY.
    explicit X11TapHost(QByteArray display = {});
    ~X11TapHost() override;

    std::optional<TapId> create(TapLocation location, EventMask mask, std::shared_ptr<RunLoopThread> runLoop,
                                Callback callback) override;
    void enable(TapId tap, bool enabled) override;
    void remove(TapId tap) override;
    bool claim(TapId tap, const KeyClaim& claim) override;

    uint64_t currentFlags() const override;
    bool isKeyDown(int64_t key) const override;
    KeyRepeatRate keyRepeat() const override;
    // An X client may grab keys without any permission.
    bool isTrusted() const override { return true; }
    QString modifierName(uint64_t flag) const override { return ModifierMap::name(flag); }

private:
    // The tap thread's own X connection and what lives on it.
    struct TapConnection {
        std::unique_ptr<Connection> connection;
        std::unique_ptr<X11TapEvents> events;
        std::unique_ptr<X11KeyGrabs> grabs;
        std::unique_ptr<DescriptorWatch> watch;
    };

    bool attach(const std::shared_ptr<RunLoopThread>& runLoop);
    // Runs `work` on the tap thread and waits for it.
    void onTapThread(const Task& work);
    // Runs `work` on the tap thread after the task at hand, unless the host has gone by then.
    void onTapThreadLater(const Task& work);
    void readEvents();
    // Reads, after the task at hand, what round trips left queued on the connection.
    void readEventsLater();
    void handle(const xcb_generic_event_t& event);
    // Grabs what the enabled taps claim together; tap thread only.
    bool updateGrabs();
    // Once the keyboard is given back, the keys still down go up elsewhere: the taps get
    // their releases after the events that came before, so none waits for a release that
    // never comes or takes the key's next press for a repeat.
    void releaseHeldKeysLater();
    // A new layout or modifier map: reads it again and grabs the claimed chords anew;
    // the claiming taps hear of a refusal.
    // False when there was no change to follow.
    bool followKeymapIfChanged();
    void followKeymap();
    // Keeps the repeat delay and interval as the server has them now; tap thread only.
    void rememberKeyRepeat();

    QByteArray display_;
    std::unique_ptr<X11KeyboardState> keyboard_;

    TapChains chains_;
    mutable std::mutex lock_;
    std::shared_ptr<RunLoopThread> runLoop_;
    // Followed on the tap connection, so asking for it costs no round trip; absent until then.
    std::optional<KeyRepeatRate> keyRepeat_;

    // Tap thread only.
    std::unique_ptr<TapConnection> tapConnection_;
    bool reading_ = false;
    // A keyboard change was announced and not followed yet (tap thread).
    bool keymapChanged_ = false;
    // Cleared on the tap thread when the host goes, for reads posted there before.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace platform::x11
