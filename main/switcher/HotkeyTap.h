#pragma once

#include "platform/keytaps/TapHost.h"
#include "switcher/HotkeyTapAction.h"
#include "switcher/HotkeyTapBinding.h"
#include "switcher/HotkeyTapKey.h"
#include "switcher/OptionTap.h"

#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The global keyboard hook: two taps on the thread "Pavrelle.EventTap" turn the
// switcher shortcut and the keys held during a switch into actions for the main
// thread. The key tap (at the chosen session location) sees presses, releases,
// modifier changes and left mouse presses; the priority arrow tap at the HID level
// gets the arrows, Return, Enter and Delete of a session, shortcut recording and
// shortcuts on keys other than Tab before any application does.
//
// Made and owned by a shared pointer (the tap thread holds it weakly).
class HotkeyTap : public std::enable_shared_from_this<HotkeyTap> {
public:
    using Action = HotkeyTapAction;
    using Binding = HotkeyTapBinding;
    using Key = HotkeyTapKey;
    using Shortcut = HotkeyTapShortcut;
    using Recorder = std::function<void(std::optional<Binding>)>;

    // The counted log lines of a tap the system switched off.
    struct ReenableNotices {
        QString timeout;
        QString userInput;
    };

    struct Match {
        Binding binding; // with rawFlags as the press matched them
        bool backward = false;
    };

    // Reads keep-open mode and the bindings from the settings.
    HotkeyTap();

    static HotkeyTap& shared();

    // Receives the actions on the main thread; set by the application.
    std::function<void(const Action&)> handler;

    // Starts key monitoring once at "session", "hid" or (any other text) the
    // annotated session location; waits until the tap thread has its taps.
    bool start(const QString& location);
    bool isRunning() const { return isRunning_; }
    QString locationName() const { return locationName_; }

    bool enabled() const;
    // Switching monitoring off also ends the taps' session.
    void setEnabled(bool enabled);
    bool keepOpen() const;
    // Also stores the mode in the settings.
    void setKeepOpen(bool keepOpen);

    // With true, the key tap marks `session` open. With false, the controller ends
    // the session it was told of; a number other than the current session's
    // changes nothing, so an end that arrives after a new trigger is harmless.
    void setActive(bool active, SessionNumber session);
    // Search mode; starting it also latches the session against modifier release.
    // Until the search field has the keys, the taps go on claiming every key and hand
    // what is typed to the field themselves.
    void setSearching(bool searching);
    // The search field of the running search now receives the keys itself.
    void searchFieldTookKeys();
    // Whether releasing now commits: never in keep-open mode or once the taps began a
    // search, else once a session modifier is no longer held, both on the keyboard and
    // in the last key event the taps read.
    bool shouldCommitOnRelease() const;

    QList<Binding> bindings() const;
    // Replaces the bindings and stores them.
    void setBindings(const QList<Binding>& bindings);
    // Installs, replaces or (with an empty function) removes the shortcut recorder.
    void recordShortcut(Recorder recorder);

    static std::optional<Match> match(int64_t key, uint64_t flags, const QList<Binding>& bindings);

    // The two tap callbacks: the verdict for one event.
    platform::Verdict handle(const platform::KeyEvent& event);
    platform::Verdict handlePriorityArrow(const platform::KeyEvent& event);

private:
    // What one callback works on, read in one locked section.
    struct Snapshot {
        bool enabled = false;
        bool active = false;
        SessionNumber session = 0;
        uint64_t sessionModifiers = 0;
        bool keepsOpen = false;
        QList<Binding> bindings;
        bool searching = false;
        bool searchFieldHasKeys = false;
        bool latched = false;
        Recorder recorder;
    };

    static QList<Binding> storedBindings();
    Snapshot snapshot() const;
    std::shared_ptr<platform::RunLoopThread> tapRunLoop() const;
    void send(const Action& action);
    void post(std::function<void()> work);
    void endSessionFromTap();
    // The keys the taps need to see in this state.
    static platform::KeyClaim claimFor(const Snapshot& state);
    // Hands the current claim to the tap host on the tap thread.
    void publishClaim();
    // Notes a session as running; true when it was not running before.
    bool markActive(SessionNumber session);
    // Claims what the running session needs; a session that just began also gets its priority tap.
    void claimSession(bool began);
    // Logs a refused claim once; the host tries the refused keys again at the next change.
    void noteClaim(bool held);
    // Follows whether every key comes to the taps; giving the keyboard back counts only
    // once the keys the host took before have been answered.
    void followEveryKey(bool everyKey);

    bool runTapThread(const std::shared_ptr<platform::RunLoopThread>& runLoop, platform::TapLocation location);
    bool installPriorityArrows();
    template <class Handler>
    platform::TapHost::Callback callbackTo(Handler handler);
    void reenable(std::optional<platform::TapId> tap, platform::EventType notice, const ReenableNotices& messages);
    static platform::Verdict forgetReleaseWhenPassed(const platform::KeyEvent& event, platform::Verdict verdict,
                                                     QSet<int64_t>& heldBack);

    platform::Verdict decideKeyTap(const platform::KeyEvent& event);
    platform::Verdict keyDownSearching(const platform::KeyEvent& event, const Snapshot& state);
    platform::Verdict keyDownHeld(const platform::KeyEvent& event, const Snapshot& state);
    platform::Verdict keepOpenKeyDown(const platform::KeyEvent& event, const Snapshot& state);
    platform::Verdict flagsChanged(const platform::KeyEvent& event, const Snapshot& state);
    platform::Verdict startSearch(const platform::KeyEvent& event, std::optional<platform::KeyEvent> replay);
    platform::Verdict typeIntoSearchField(const platform::KeyEvent& event);
    platform::Verdict trigger(const platform::KeyEvent& event, const std::optional<Match>& match, const Snapshot& state);
    platform::Verdict sessionKey(const platform::KeyEvent& event, const Snapshot& state);
    platform::Verdict swallowUntilRelease(int64_t key);
    platform::Verdict decidePriorityArrow(const platform::KeyEvent& event);
    platform::Verdict record(const platform::KeyEvent& event, const Recorder& recorder);
    platform::Verdict priorityKeyDown(const platform::KeyEvent& event, const Snapshot& state);

    bool isRunning_ = false;
    QString locationName_;

    mutable std::mutex lock_;
    bool active_ = false;
    SessionNumber session_ = 0;
    QList<Binding> configuredBindings_;
    bool keepsSwitcherOpen_ = false;
    uint64_t sessionModifiers_ = platform::ModifierFlag::command;
    bool searching_ = false;
    bool searchFieldHasKeys_ = false;
    bool sessionLatched_ = false;
    Recorder recorder_;
    bool enabledFlag_ = true;
    std::shared_ptr<platform::RunLoopThread> tapRunLoop_;

    // The modifiers of the last key event the taps read. Keys typed after the session's
    // Tab that they have not read yet (a search's Super+F, say) come before the release.
    std::atomic<uint64_t> readFlags_ = 0;

    // Tap thread only.
    std::optional<platform::TapId> tap_;
    std::optional<platform::TapId> priorityArrowTap_;
    bool claimRefused_ = false;
    // Every key comes to the taps (none reaches the search field by itself).
    bool everyKeyComes_ = false;
    bool everyKeyClaimed_ = false;
    QSet<int64_t> priorityKeyUps_;
    QSet<int64_t> swallowedKeyUps_;
    OptionTap optionTap_;
};
