#pragma once

#include "platform/accessibility/Accessibility.h"
#include "platform/windowserver/WindowServer.h"
#include "platform/workspace/Workspace.h"

#include <QHash>
#include <QMap>
#include <QRectF>
#include <QStringList>

#include <memory>

namespace platform::sim {

class VirtualDispatcher;

// How a simulated window starts out.
struct SimWindowOptions {
    static constexpr int currentSpace = -1;
    QString title;
    QString role = QStringLiteral("AXWindow");
    QString subrole = QStringLiteral("AXStandardWindow");
    bool minimized = false;
    int space = currentSpace; // the Space it lies on; by default the current one
    QRectF bounds{100, 100, 800, 600};
    std::optional<double> alpha = 1.0;
    int layer = 0;
    bool closable = true;
    bool pidReadsZero = false; // the platform cannot tell the element's process
};

// An in-memory desktop that speaks the macOS vocabulary: applications with
// element trees, windows on Spaces, the window server's list, the workspace and
// its events, accessibility observers whose notifications arrive on the run-loop
// thread they are scheduled on, and faults injected per element and attribute.
// Everything runs on the test's thread, in virtual time.
class SimDesktop final : public Accessibility, public WindowServer, public Workspace {
public:
    using WindowOptions = SimWindowOptions;
    static constexpr int currentSpaceMarker = SimWindowOptions::currentSpace;
    // Remote-token element numbers of windows start here, so that lower numbers name
    // elements that are not windows.
    static constexpr uint64_t firstWindowElementNumber = 4;

    explicit SimDesktop(VirtualDispatcher* clock = nullptr);
    ~SimDesktop() override;

    // --- building the desktop ---
    // Adds a running application; announces the launch on the workspace when asked.
    Element launch(const RunningApplication& application, bool announce = true);
    // The application quits: its elements die (-25202) and its windows leave the list.
    void quit(pid_t pid, bool announce = true);
    void setHidden(pid_t pid, bool hidden, bool announce = true);
    void setFrontmost(pid_t pid, bool announce = true);
    void setOwnPid(pid_t pid) { ownPid_ = pid; }
    // The running application's icon; none until one is set.
    void setIcon(pid_t pid, const QImage& icon);
    // An application installed under the bundle identifier, by its name.
    void install(const QString& bundleID, const QString& name) { installed_.insert(bundleID, name); }

    // Opens a window; posts "AXWindowCreated" unless `notify` is false.
    Element openWindow(pid_t pid, uint32_t number, const WindowOptions& options = {}, bool notify = true);
    // Closes a window; posts "AXUIElementDestroyed" unless `notify` is false.
    void closeWindow(uint32_t number, bool notify = true);
    void setTitle(uint32_t number, const QString& title, bool notify = true);
    void setMinimized(uint32_t number, bool minimized, bool notify = true);
    // The window becomes its application's focused window and comes to the front of the stack.
    void focus(uint32_t number, bool notify = true);
    void moveToSpace(uint32_t number, int space);
    void switchSpace(int space, bool announce = true);
    int currentSpace() const { return currentSpace_; }

    Element window(uint32_t number) const;
    Element applicationElement(pid_t pid) const;
    bool isMinimized(uint32_t number) const;
    bool isOpen(uint32_t number) const;
    // Window numbers front to back, over every Space.
    QList<uint32_t> stacking() const { return stacking_; }

    // A free element (a button, a tab, a row) inside an application.
    Element addElement(pid_t pid, const QString& label, const QHash<QString, AXValue>& attributes = {});
    void setAttribute(const Element& element, const QString& attribute, const AXValue& value);
    void removeAttribute(const Element& element, const QString& attribute);
    void onSet(const Element& element, const QString& attribute, std::function<AXError(const AXValue&)> handler);
    void onAction(const Element& element, const QString& action, std::function<AXError()> handler);
    void destroy(const Element& element);
    // Delivers a notification to the observers registered for it, on the element or on its application.
    void post(const Element& element, const QString& notification);
    // Delivers a notification that nobody registered, with this reference value, to every
    // scheduled observer of the element's process: a platform that sends more than it was asked.
    void postUnregistered(const Element& element, const QString& notification, std::optional<uint64_t> refcon);

    // Another element number under which the remote-token constructor finds an element.
    void addRemoteElement(pid_t pid, uint64_t elementNumber, const Element& element);
    void setRemoteTokenConstructorAvailable(bool available) { remoteTokens_ = available; }

    // Extra descriptions in the window server's list (menu bars, shields, odd entries).
    void addWindowServerEntry(const WindowDescription& description) { extraEntries_.append(description); }
    void setWindowListReadable(bool readable) { windowListReadable_ = readable; }

    // --- faults ---
    // Reads, sets and actions of `name` on the element fail with `error`; an empty name means every one.
    void fail(const Element& element, const QString& name, AXError error);
    void clearFaults(const Element& element);
    // A hung application: every call on its elements fails with -25204.
    void setHung(pid_t pid, bool hung);
    // Observers for the process cannot be created.
    void refuseObserver(pid_t pid, AXError error) { observerRefusals_[pid] = error; }
    // The next `observers` observers made for the process refuse every registration.
    void refuseNotifications(pid_t pid, int observers) { registrationRefusals_[pid] = observers; }
    void setTrusted(bool trusted) { trusted_ = trusted; }
    // Virtual time that every read costs (attribute reads, window numbers, remote tokens). Work
    // that falls due meanwhile runs during the read, as other threads would; meant for tests of
    // deadlines, where only the reading task runs.
    void setReadCost(Seconds cost) { readCost_ = cost; }
    // Called before every attribute read, so a test can change the desktop mid-scan.
    void setReadHook(std::function<void(const Element&, const QString&)> hook) { readHook_ = std::move(hook); }

    // --- what happened ---
    int readCount() const { return readCount_; }
    // Tokens handed to the remote-token constructor.
    int remoteTokenCount() const { return remoteTokenCount_; }
    void resetReadCount() { readCount_ = 0; }
    // Sets, actions and workspace commands in order: "set window:7 AXMain", "perform window:7 AXRaise",
    // "activate 12", "unhide 12", "open https://x 12".
    QStringList calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    std::optional<Seconds> timeoutOf(const Element& element) const;
    std::optional<Seconds> defaultTimeout() const { return defaultTimeout_; }
    int liveObserverCount(pid_t pid) const;

    // --- Accessibility ---
    Element systemWide() override;
    Element application(pid_t pid) override;
    AXError setTimeout(const Element& element, Seconds timeout) override;
    AXRead copy(const Element& element, const QString& attribute) override;
    AXError set(const Element& element, const QString& attribute, const AXValue& value) override;
    AXError perform(const Element& element, const QString& action) override;
    std::optional<uint32_t> windowNumber(const Element& element) override;
    pid_t pid(const Element& element) override;
    std::optional<Element> elementAt(const Element& application, QPointF point) override;
    std::function<std::optional<Element>(const RemoteToken&)> remoteTokenConstructor() override;
    ObserverCreation createObserver(pid_t pid, ObserverCallback callback) override;
    bool isTrusted(bool prompt) override;

    // --- WindowServer ---
    std::optional<QList<WindowDescription>> windowList(uint32_t options) override;

    // --- Workspace ---
    QList<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> runningApplication(pid_t pid) override;
    pid_t frontmostPid() override { return frontmost_; }
    pid_t ownPid() override { return ownPid_; }
    bool activate(pid_t pid) override;
    bool hide(pid_t pid) override;
    bool unhide(pid_t pid) override;
    bool terminate(pid_t pid) override;
    bool open(const QUrl& url, pid_t application) override;
    // Recorded as "key 12 0 393216" while the process is in front and keys are not refused.
    bool postKey(pid_t pid, int64_t key, uint64_t flags) override;
    // As when the application is in front but its window does not hold the keyboard yet.
    void refuseKeys(bool refused) { keysRefused_ = refused; }
    // Recorded as "click 12 40 110" while the process is in front.
    bool postClick(pid_t pid, QPointF point) override;
    std::optional<QImage> icon(pid_t pid) override;
    std::optional<QString> installedApplicationName(const QString& bundleID) override
    {
        return installed_.contains(bundleID) ? std::optional(installed_.value(bundleID)) : std::nullopt;
    }
    ObserverId addObserver(std::function<void(const WorkspaceEvent&)> observer) override;
    void removeObserver(ObserverId id) override;

    struct Node;
    struct ObserverState;

private:
    struct App {
        RunningApplication info;
        std::optional<QImage> icon;
        uint64_t node = 0;
        std::optional<uint32_t> focused;
        uint64_t nextElementNumber = firstWindowElementNumber;
        QMap<uint64_t, uint64_t> remoteElements; // element number -> node
    };
    struct Window {
        uint32_t number = 0;
        pid_t pid = 0;
        uint64_t node = 0;
        uint64_t closeButton = 0;
        int space = 0;
        WindowOptions options;
    };

    Element handle(uint64_t node) const;
    // The deepest element under the point among the node's children, by their position and
    // size, looking inside children that have none; the node itself when none holds the point.
    uint64_t deepestAt(uint64_t node, QPointF point) const;
    Node* nodeOf(const Element& element);
    const Node* nodeOf(const Element& element) const;
    uint64_t makeNode(pid_t pid, const QString& label);
    // The error a call of `name` on the element meets before it reaches the attribute, if any.
    std::optional<AXError> obstacle(const Element& element, const QString& name);
    void spend(Seconds seconds);
    std::optional<AXValue> computed(const Node& node, const QString& attribute) const;
    Window* windowOf(const Node& node);
    const App* appOfNode(const Node& node) const;
    bool isOnScreen(const Window& window) const;
    void announce(WorkspaceEvent::Kind kind, pid_t pid);
    static void deliver(const std::shared_ptr<ObserverState>& state, const Element& element,
                        const QString& notification, std::optional<uint64_t> refcon);
    void raise(uint32_t number);
    // Records a workspace command and carries it out when the process runs.
    bool command(const QString& name, pid_t pid, const std::function<void()>& effect);
    void record(const QString& call) { calls_.append(call); }
    QString describe(const Element& element) const;

    VirtualDispatcher* clock_;
    bool keysRefused_ = false;
    QHash<uint64_t, std::shared_ptr<Node>> nodes_;
    uint64_t nextNode_ = 1;
    uint64_t systemWideNode_ = 0;
    QMap<pid_t, App> apps_;
    QMap<uint32_t, Window> windows_;
    QList<uint32_t> stacking_;
    QList<WindowDescription> extraEntries_;
    QList<std::weak_ptr<ObserverState>> observers_;
    QMap<ObserverId, std::function<void(const WorkspaceEvent&)>> workspaceObservers_;
    ObserverId nextObserverId_ = 1;
    QHash<pid_t, AXError> observerRefusals_;
    QHash<pid_t, int> registrationRefusals_;
    QSet<pid_t> hung_;
    QHash<QString, QString> installed_; // bundle identifier → name
    std::optional<Seconds> defaultTimeout_;
    std::function<void(const Element&, const QString&)> readHook_;
    QStringList calls_;
    pid_t frontmost_ = 0;
    pid_t ownPid_ = 1;
    int currentSpace_ = 1;
    int readCount_ = 0;
    int remoteTokenCount_ = 0;
    Seconds readCost_ = 0;
    bool remoteTokens_ = true;
    bool windowListReadable_ = true;
    bool trusted_ = true;
};

} // namespace platform::sim
