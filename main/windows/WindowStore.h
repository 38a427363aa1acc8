#pragma once

#include "platform/accessibility/Accessibility.h"
#include "platform/dispatch/Dispatcher.h"
#include "windows/AX.h"
#include "windows/AppInfo.h"
#include "windows/RecencyOrder.h"
#include "windows/WindowItem.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

// The window model: watches every running regular application through accessibility
// on its own thread, keeps each standard window and a most-recently-used order, and
// publishes the visible windows in that order to one listener on the main thread.
// Every public operation posts its work to the store's thread and returns at once.
class WindowStore {
public:
    static WindowStore& shared();
    WindowStore();
    ~WindowStore();

    // Receives every published list, on the main queue. Set before start().
    std::function<void(const QList<WindowItem>&)> onChange;

    void start(const QList<AppInfo>& apps, pid_t frontPid, const RecencyOrder& restored = {},
               bool discoversOtherSpaces = true);
    void appLaunched(const AppInfo& info);
    void appTerminated(pid_t pid);
    void appActivated(pid_t pid);
    void appHidden(pid_t pid, bool hidden);
    void rescanAll();
    // The user chose this window: for a moment, other windows of its application may not take the front.
    void noteActivated(uint32_t windowID);
    void setDiscoversOtherSpaces(bool discovers);
    // Checks a published list against the window server and the applications, off the
    // store's thread; what it repairs arrives as a later publication.
    void validate(const QList<WindowItem>& items, const QList<pid_t>& pids);
    // The list a publication would carry once every operation posted before this call has
    // run and the application in front now has been brought forward as its activation
    // notice would (unless a window the user just chose is still taking the front). Waited
    // for on the caller's thread; absent when the store has not started or does not answer
    // within `wait`.
    std::optional<QList<WindowItem>> currentList(pid_t frontPid, platform::Seconds wait);
    // Stops watching the applications, for the program's end: their observers go, and with
    // the last of them the watcher of the desktop and its thread. Waits for the store's thread.
    void stop();

    // The first restore window: new windows are ranked against the saved order.
    static constexpr platform::Seconds restoreWindow = 20;
    // How long a chosen window keeps its application's other windows from the front.
    static constexpr platform::Seconds pendingActivationTime = 0.6;
    static constexpr int maximumAttachRetries = 5;
    static constexpr platform::Seconds attachRetryStep = 0.4;
    static constexpr platform::Seconds firstDiscoveryDelay = 1.5;
    static constexpr platform::Seconds launchDiscoveryDelay = 2;
    static constexpr platform::Seconds discoveryInterval = 2;
    static constexpr platform::Seconds discoveryBudget = 0.4;

private:
    struct AppEntry {
        AppInfo info;
        platform::Element element;
        std::unique_ptr<platform::AXObserver> observer;
        bool hidden = false;
        int attachAttempts = 0;
    };
    struct WindowRecord {
        uint32_t id = 0;
        pid_t pid = 0;
        platform::Element element;
        QString title;
        bool minimized = false;
        bool offSpace = false;
    };
    struct PendingActivation {
        uint32_t id;
        pid_t pid;
        platform::Seconds until;
    };
    struct Validation;

    void post(platform::Task task);
    void performLater(platform::Seconds delay, platform::Task task);
    platform::Seconds now() const;

    void startBody(const QList<AppInfo>& apps, pid_t frontPid, const RecencyOrder& restored, bool discovers);
    void seedOrderFromScreen();
    void watch(const AppInfo& info);
    void attachObserver(const std::shared_ptr<AppEntry>& entry);
    void registerWindowNotifications(const AppEntry& entry, const WindowRecord& record);
    std::optional<uint32_t> addWindow(const platform::Element& element, pid_t pid);
    void insertIntoOrder(uint32_t id);
    void removeWindow(uint32_t id);
    void scanWindows(pid_t pid);
    void bump(uint32_t id);
    void bumpFocusedWindow(pid_t pid);
    // The window is on the current Space and in use: it is neither off-Space nor minimized.
    void markSeen(uint32_t id);
    void handleNotification(const platform::Element& element, const QString& name, std::optional<uint64_t> refcon,
                            pid_t observerPid);
    void publish();
    void deliverPublication();
    // The windows a publication lists: known, not minimized, of a watched and shown application.
    QList<WindowItem> visibleItems() const;

    // Windows on other Spaces and list validation.
    void discoverOtherSpaces(std::optional<pid_t> only);
    // Of `windows` (number -> owner), those of watched, shown applications (only `only`'s
    // when given) that the store lacks and has not given up on, by owner.
    QHash<pid_t, QSet<uint32_t>> wantedWindows(const QHash<uint32_t, pid_t>& windows, std::optional<pid_t> only) const;
    void mergeDiscovery(pid_t owner, const QSet<uint32_t>& wanted, const AX::RemoteTokenSearch& search);
    void checkItems(const std::shared_ptr<Validation>& validation, const QList<WindowItem>& items,
                    const std::optional<QHash<uint32_t, pid_t>>& existing);
    void readWindowLists(const std::shared_ptr<Validation>& validation, const QList<pid_t>& pids);
    void finishIteration(const std::shared_ptr<Validation>& validation);
    void mergeValidation(const Validation& validation);

    std::shared_ptr<platform::RunLoopThread> runLoop_;
    std::shared_ptr<platform::Queue> checkQueue_;
    QHash<pid_t, std::shared_ptr<AppEntry>> apps_;
    QHash<uint32_t, WindowRecord> windows_;
    QList<uint32_t> mru_;
    pid_t frontPid_ = 0;
    std::optional<PendingActivation> pendingActivation_;
    bool publishScheduled_ = false;
    RecencyOrder restored_;
    QHash<uint32_t, int> restoredRanks_;
    platform::Seconds restoreUntil_ = -std::numeric_limits<double>::infinity();
    QSet<uint32_t> liveBumps_;
    bool discoversOtherSpaces_ = true;
    QHash<pid_t, platform::Seconds> lastDiscovery_;
    QHash<pid_t, QSet<uint32_t>> unresolved_;
    pid_t ownPid_ = 0;
};
