/*
 * Gives a test an X server, window manager and optional session bus of its own, and drives them
 * over one X connection. start() brings up the server first, since everything later needs the
 * display name and the connection it yields. Waits on the desktop pass through waitUntil, which
 * drains the event queue between checks, and draining also starts watching clients that have newly
 * appeared. Queries ask the server afresh on each call, and input goes in through XTest on the
 * same connection.
 */
#include "desktop/support/VirtualDesktop.h"

#include "desktop/support/Deadline.h"

#include "desktopdriver/XTestKeys.h"

#include "platform/x11/AccessibilityBus.h"
#include "platform/x11/ClientReader.h"
#include "platform/x11/WindowEvent.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>


#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

using platform::x11::ClientInfo;
using platform::x11::ClientReader;
using platform::x11::Connection;

namespace {
constexpr const char* kScreen = "1280x800x24";
// The first display tried is 100 plus the process id modulo 20000: process 43210 starts at :3310
// and, with 20 attempts, goes no further than :3329.
constexpr int kFirstDisplay = 100;
constexpr int kDisplaySpread = 20000;
constexpr int kDisplayAttempts = 20;
constexpr const char* kReadyProperty = "_PAVRELLE_WM_READY";
// A condition may hang on what sends no X event or wake-up (an accessibility tree, a file, a
// process): it is asked again at least this often.
constexpr int kRecheckMs = 25;
const QByteArray kDisplayVariable = QByteArrayLiteral("DISPLAY");
const QString kAccessibilityBusService = QStringLiteral("org.a11y.Bus");

// Reads the line a starting server writes once it is ready for clients (a display number, a bus address).
std::optional<QByteArray> readReadyLine(int fd, const Deadline& deadline)
{
    QByteArray text;
    // The line counts as whole only when the newline is the last byte read, so the writer must
    // send nothing straight after it. A 40-byte address takes three rounds of the 16-byte buffer.
    while (!text.endsWith('\n')) {
        pollfd p{fd, POLLIN, 0};
        // Zero means the deadline passed and a negative result that poll failed; both give up.
        if (poll(&p, 1, deadline.remainingMs()) <= 0)
            return std::nullopt;
        char buffer[16];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // Zero is end of file: the child has gone without finishing its line. It is seen only if
        // the caller has closed its own copy of the write end.
        if (n <= 0)
            return std::nullopt;
        text.append(buffer, n);
    }
    return text.trimmed();
}
} // namespace

std::unique_ptr<VirtualDesktop> VirtualDesktop::start()
{
    // The constructor is private, so std::make_unique cannot reach it. If a later step fails, the
    // destructor stops whatever had already started.
    std::unique_ptr<VirtualDesktop> desktop(new VirtualDesktop);
    if (!desktop->startServer() || !desktop->startWindowManager())
        return nullptr;
    return desktop;
}

// Ends things in the reverse order of their dependence: the test's connection, then the programs
// that use the display, then the server. The pointers are checked because start() may have failed
// half way and the session bus is optional.
VirtualDesktop::~VirtualDesktop()
{
    connection_.reset();
    if (windowManager_)
        windowManager_->stop();
    if (sessionBus_)
        sessionBus_->stop();
    if (server_)
        server_->stop();
}

void VirtualDesktop::stopServer()
{
    // The connection is null from here on, so waits, queries and input must not be used
    // afterwards. server_ itself stays set, and the destructor calls stop() on it again.
    connection_.reset();
    server_->stop();
}

bool VirtualDesktop::startServer()
{
    // Tests run side by side: each tries display numbers from its own starting point, and
    // Xvfb refuses one that another server holds.
    const int first = kFirstDisplay + int(getpid() % kDisplaySpread);
    // An attempt that yields no number moves on to the next display; each has the full kWait to
    // answer.
    for (int attempt = 0; attempt < kDisplayAttempts && display_.isEmpty(); ++attempt) {
        const QByteArray candidate = ':' + QByteArray::number(first + attempt);
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        server_ = ChildProcess::start({QStringLiteral("Xvfb"), QString::fromLatin1(candidate), QStringLiteral("-displayfd"),
                                       QStringLiteral("3"), QStringLiteral("-screen"), QStringLiteral("0"),
                                       QLatin1String(kScreen), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                       QStringLiteral("-noreset")},
                                      {}, fds[1]);
        // The child has its own copy. Were this one kept open, a server that exits at once would
        // never show as end of file, and the read would last until the deadline.
        close(fds[1]);
        auto number = server_ ? readReadyLine(fds[0], Deadline(kWait)) : std::nullopt;
        close(fds[0]);
        // The name is taken from what the server reported, not from the candidate asked for.
        if (number)
            display_ = ':' + *number;
        else
            server_.reset();
    }
    if (display_.isEmpty())
        return false;
    connection_ = Connection::open(display_);
    if (!connection_)
        return false;
    platform::x11::WindowEvents::watchRoot(*connection_);
    // Selecting events replaces the mask this connection had on the window, so this one must name
    // everything wanted from the root: property changes, which include the ready mark, and the
    // creation, mapping, moving and destruction of its children.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_->xcb(), connection_->root(), XCB_CW_EVENT_MASK, &mask);
    // xcb only buffers requests; without the flush the selection could reach the server after the
    // events it is meant to catch.
    connection_->flush();
    return true;
}

bool VirtualDesktop::startWindowManager()
{
    // Openbox runs its start-up command once it manages windows; the command marks the root.
    windowManager_ = launch({QStringLiteral("openbox"), QStringLiteral("--sm-disable"), QStringLiteral("--config-file"),
                             QStringLiteral(PAVRELLE_OPENBOX_RC), QStringLiteral("--startup"),
                             QStringLiteral("xprop -root -f %1 32c -set %1 1").arg(QLatin1String(kReadyProperty))});
    if (!windowManager_)
        return false;
    const xcb_atom_t ready = connection_->atom(kReadyProperty);
    // The mark's arrival is a property change on the root, which startServer selected, so it wakes
    // this wait. If openbox never sets it, the wait ends at its deadline and start() returns null.
    return waitUntil([&] {
        const auto cookie = xcb_get_property(connection_->xcb(), 0, connection_->root(), ready, XCB_ATOM_CARDINAL, 0, 1);
        platform::x11::XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_->xcb(), cookie, nullptr));
        // A property that does not exist yet is answered with type None, not with an error, so the
        // type tells whether the mark is there; its value does not matter.
        return reply && reply->type == XCB_ATOM_CARDINAL;
    });
}

bool VirtualDesktop::startSessionBus(const QHash<QByteArray, QByteArray>& servicesEnvironment)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // The services it starts see this desktop's display: the accessibility bus launcher names
    // its socket after it, and one started without a display takes the socket every other
    // display-less launcher of the user takes too, where a later one steals it.
    QHash<QByteArray, QByteArray> environment{{"XDG_CONFIG_HOME", busSettings_.path().toLocal8Bit()},
                                              {kDisplayVariable, display_}};
    // Inserted last, so the caller's entries win over the two above, DISPLAY included. launch()
    // does it the other way round.
    environment.insert(servicesEnvironment);
    sessionBus_ = ChildProcess::start({QStringLiteral("dbus-daemon"), QStringLiteral("--session"), QStringLiteral("--nofork"),
                                       QStringLiteral("--print-address=3")},
                                      environment, fds[1]);
    // As with the server, this lets a daemon that dies early show as end of file.
    close(fds[1]);
    auto address = sessionBus_ ? readReadyLine(fds[0], Deadline(kWait)) : std::nullopt;
    close(fds[0]);
    if (!address)
        return false;
    sessionBusAddress_ = *address;
    // Must precede the process's first QDBusConnection::sessionBus(), made in
    // startAccessibilityBus below, because Qt reads the variable when it connects.
    qputenv("DBUS_SESSION_BUS_ADDRESS", *address);
    // The accessibility bus starts on demand; start it now, so the code under test finds it
    // ready within its own short time-outs.
    return startAccessibilityBus();
}

namespace {
// The accessibility bus's address, waited for as long as a desktop test waits: a launcher
// that has just started may take longer than the program's own short time-out.
std::optional<QString> accessibilityBusAddress()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(kAccessibilityBusService, platform::x11::AccessibilityBus::path,
                                       kAccessibilityBusService, QStringLiteral("GetAddress")),
        QDBus::Block, int(VirtualDesktop::kWait * 1000));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().toString();
}
} // namespace

// Ends the launcher by signal, waits for both its process and its bus name to go, then starts it
// anew. Success needs a different address, which proves that a new bus answers.
bool VirtualDesktop::restartAccessibilityBus()
{
    const std::optional<QString> before = accessibilityBusAddress();
    // When the name has no owner the reply is an error and its value is 0. No descriptor is then
    // opened, and the check below returns before kill, which would take 0 to mean the whole
    // process group.
    const uint launcher = QDBusConnection::sessionBus().interface()->servicePid(kAccessibilityBusService).value();
    // Opened before the signal is sent, so it stands for this very process even if its number is
    // reused, and it becomes readable when the process exits.
    const int ended = launcher ? int(syscall(SYS_pidfd_open, pid_t(launcher), 0)) : -1;
    if (!before || ended < 0 || kill(pid_t(launcher), SIGTERM) != 0)
        return false;
    const Deadline deadline(kWait);
    pollfd exit{ended, POLLIN, 0};
    const bool gone = poll(&exit, 1, deadline.remainingMs()) == 1;
    close(ended);
    // Its name leaves the session bus soon after: each question is a round trip to the bus.
    while (gone && !deadline.passed() && QDBusConnection::sessionBus().interface()->isServiceRegistered(kAccessibilityBusService)) {
    }
    // Asked while the old name was still registered, the bus would answer that the service is
    // already running and start nothing.
    if (!gone || !startAccessibilityBus())
        return false;
    const std::optional<QString> after = accessibilityBusAddress();
    return after && after != before && turnAccessibilityOn();
}

bool VirtualDesktop::startAccessibilityBus()
{
    QDBusMessage start = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("StartServiceByName"));
    // The flags must be an unsigned integer to match the method's signature.
    start.setArguments({kAccessibilityBusService, 0u});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(start, QDBus::Block, int(kWait * 1000));
    // The bus replies both when it started the service and when it was already running; either is
    // fine here.
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool VirtualDesktop::turnAccessibilityOn()
{
    return platform::x11::AccessibilityBus::enable(int(kWait * 1000));
}

std::unique_ptr<ChildProcess> VirtualDesktop::launch(const QStringList& command, QHash<QByteArray, QByteArray> environment)
{
    // Overrides any DISPLAY the caller passed, so a client cannot land on another display.
    environment.insert(kDisplayVariable, display_);
    return ChildProcess::start(command, environment);
}

void VirtualDesktop::watchClients()
{
    ClientReader reader(*connection_);
    for (xcb_window_t window : reader.clientList().value.value_or(QList<xcb_window_t>{}))
        platform::x11::WindowEvents::watchClient(*connection_, window);
}

// Each round checks the condition, then failure and deadline, then runs work and drains events,
// and sleeps only if there was neither. As the condition comes first, it gets one last check after
// the final sleep, and one even with zero seconds.
bool VirtualDesktop::waitUntil(const std::function<bool()>& condition, double seconds)
{
    const Deadline deadline(seconds);
    for (;;) {
        if (condition())
            return true;
        if (connection_->hasFailed() || deadline.passed())
            return false;
        // The condition's own round trips may have queued events: take those before
        // waiting on the socket, which no longer shows them.
        const bool ranWork = runWork_ && runWork_();
        if (!drainEvents() && !ranWork) {
            // Nothing here reads the extra descriptors. The condition must empty those in
            // wakeFds_, and runWork_ the one in workFd_, or poll returns at once every round.
            QList<pollfd> p{{connection_->fd(), POLLIN, 0}};
            if (workFd_ >= 0)
                p.append({workFd_, POLLIN, 0});
            for (int fd : wakeFds_)
                p.append({fd, POLLIN, 0});
            // With 10 ms left it sleeps at most 10, otherwise at most 25. The result is not
            // needed, since the loop checks everything again anyway.
            poll(p.data(), nfds_t(p.size()), std::min(deadline.remainingMs(), kRecheckMs));
        }
    }
}

void VirtualDesktop::alsoRun(int fd, std::function<bool()> run)
{
    // There is one slot: a second call replaces the first. `run` must return false when idle, or
    // waitUntil never sleeps.
    workFd_ = fd;
    runWork_ = std::move(run);
}

bool VirtualDesktop::drainEvents()
{
    bool sawEvent = false;
    while (auto event = connection_->pollEvent()) {
        sawEvent = true;
        // A changed client list is handled here so that windows managed since the last look are
        // watched too, and their later changes wake a wait.
        auto decoded = platform::x11::WindowEvents::decode(*connection_, *event);
        if (decoded && decoded->kind == platform::x11::WindowEvent::Kind::clientListChanged)
            watchClients();
    }
    return sawEvent;
}

std::optional<ClientInfo> VirtualDesktop::waitForClient(const std::function<bool(const ClientInfo&)>& match,
                                                        double seconds)
{
    // `match` runs again on each re-check, over a fresh list; the first client it accepts is
    // copied out, as that list is gone after the check.
    std::optional<ClientInfo> found;
    waitUntil(
        [&] {
            for (const ClientInfo& client : clients()) {
                if (match(client)) {
                    found = client;
                    return true;
                }
            }
            return false;
        },
        seconds);
    return found;
}

std::optional<ClientInfo> VirtualDesktop::waitForClientNamed(const QString& instance, double seconds)
{
    // A client without a WM_CLASS is passed over.
    return waitForClient([&](const ClientInfo& c) { return c.wmClass && c.wmClass->instance == instance; }, seconds);
}

QList<ClientInfo> VirtualDesktop::clients()
{
    ClientReader reader(*connection_);
    return reader.describe(reader.clientList().value.value_or(QList<xcb_window_t>{}));
}

xcb_window_t VirtualDesktop::activeWindow()
{
    return ClientReader(*connection_).activeWindow().value.value_or(XCB_WINDOW_NONE);
}

uint32_t VirtualDesktop::currentDesktop()
{
    // 0 is also the first desktop's number, so an unreadable property looks the same as being
    // there.
    return ClientReader(*connection_).currentDesktop().value.value_or(0);
}

void VirtualDesktop::press(uint8_t keycode) { XTestKeys::press(*connection_, keycode); }

void VirtualDesktop::release(uint8_t keycode) { XTestKeys::release(*connection_, keycode); }

void VirtualDesktop::click(xcb_window_t window, uint8_t button)
{
    xcb_connection_t* c = connection_->xcb();
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry)
        return;
    // XTest moves the pointer in root coordinates, so the middle is translated: in a 300x200
    // window whose origin is at (40, 60), (150, 100) becomes (190, 160).
    auto* place = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, connection_->root(), int16_t(geometry->width / 2), int16_t(geometry->height / 2)),
        nullptr);
    if (place) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection_->root(), place->dst_x, place->dst_y, 0);
        // The button goes to whatever lies under the pointer, so a window covered at its middle
        // does not get the click.
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        connection_->flush();
    }
    // xcb replies are allocated with malloc and belong to the caller; freeing a null one is
    // allowed.
    std::free(place);
    std::free(geometry);
}

void VirtualDesktop::chord(const QList<uint8_t>& modifiers, uint8_t keycode)
{
    for (uint8_t m : modifiers)
        press(m);
    press(keycode);
    release(keycode);
    // Let go in reverse, as nested holds: modifiers A, B give A down, B down, key down and up, B
    // up, A up.
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
        release(*it);
}
