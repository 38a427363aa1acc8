#pragma once

#include "desktop/support/ChildProcess.h"

#include "platform/x11/ClientInfo.h"
#include "platform/x11/Connection.h"

#include <QHash>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

// A private X server (Xvfb) with a window manager (openbox, two desktops), started for one
// test and stopped with it. Waits end on X events or at their deadline, never on a timer.
class VirtualDesktop {
public:
    // How long a desktop test waits for the server, the window manager or a client; generous,
    // since tests run side by side on a busy machine.
    static constexpr double kWait = 20.0;

    // Null when Xvfb or openbox could not be started.
    static std::unique_ptr<VirtualDesktop> start();
    ~VirtualDesktop();

    const QByteArray& display() const { return display_; }
    // The test's own connection, watching the root and every managed client.
    platform::x11::Connection& x() { return *connection_; }

    // Starts a session D-Bus (on which the accessibility bus is started on demand) and points
    // $DBUS_SESSION_BUS_ADDRESS at it, for this process and the clients started afterwards.
    // Once per process: Qt keeps the first session bus connection it made for the process's
    // life, and it does not follow another desktop's bus once that first bus has ended.
    // The services it starts keep their settings in a scratch folder, not the user's, and see
    // `servicesEnvironment` besides.
    bool startSessionBus(const QHash<QByteArray, QByteArray>& servicesEnvironment = {});
    // Turns the accessibility switch on the session bus on, as a person granting the
    // permission does; the bus's settings service may be slow to store it on a busy machine.
    bool turnAccessibilityOn();
    // Ends the accessibility bus and starts it again, as a crash of its launcher and the next
    // application asking for it would; it comes back at another address. False when it did
    // not come back with the switch on.
    bool restartAccessibilityBus();
    // The address of the session bus started above; empty when none was.
    const QByteArray& sessionBus() const { return sessionBusAddress_; }
    // Ends the session bus, as a session's end does.
    void stopSessionBus() { sessionBus_->stop(); }
    // Ends the X server, as the end of a session or a crash of the server does; every client
    // loses its connection, and the desktop is of no more use.
    void stopServer();
    // Starts an X client on this desktop.
    std::unique_ptr<ChildProcess> launch(const QStringList& command, QHash<QByteArray, QByteArray> environment = {});
    // Waits for a managed client that `match` accepts.
    std::optional<platform::x11::ClientInfo> waitForClient(const std::function<bool(const platform::x11::ClientInfo&)>& match,
                                                           double seconds = kWait);
    std::optional<platform::x11::ClientInfo> waitForClientNamed(const QString& wmClassInstance, double seconds = kWait);
    // Re-checks `condition` after every X event, and after work arriving on `alsoRun`'s file
    // descriptor has been run, until it holds or the deadline passes.
    bool waitUntil(const std::function<bool()>& condition, double seconds = kWait);
    // Work for the test's thread (the main queue of the test dispatcher): `run` is called when
    // `fd` becomes readable and returns whether there was work.
    void alsoRun(int fd, std::function<bool()> run);
    // Another connection whose events a condition reads: a wait wakes when it becomes readable.
    void wakeOn(int fd)
    {
        if (!wakeFds_.contains(fd))
            wakeFds_.append(fd);
    }

    QList<platform::x11::ClientInfo> clients();
    xcb_window_t activeWindow();
    uint32_t currentDesktop();

    // Key presses through XTest, by X key code.
    void press(uint8_t keycode);
    void release(uint8_t keycode);
    // Presses the modifiers, taps the key and lets the modifiers go again.
    void chord(const QList<uint8_t>& modifiers, uint8_t keycode);
    // Moves the pointer to the middle of the window and clicks the button there, through XTest.
    void click(xcb_window_t window, uint8_t button);

private:
    VirtualDesktop() = default;
    bool startServer();
    bool startWindowManager();
    bool startAccessibilityBus();
    void watchClients();
    // True when there were events.
    bool drainEvents();

    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> windowManager_;
    std::unique_ptr<ChildProcess> sessionBus_;
    QTemporaryDir busSettings_;
    std::unique_ptr<platform::x11::Connection> connection_;
    QByteArray display_;
    QByteArray sessionBusAddress_;
    int workFd_ = -1;
    std::function<bool()> runWork_;
    QList<int> wakeFds_;
};
