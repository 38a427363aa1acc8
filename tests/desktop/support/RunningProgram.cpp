/*
 * Runs the real program in a throwaway home and watches it from outside, through its process, its
 * files and its X windows. start() lays out folders, settings and desktop files before launching,
 * because the program may read them as soon as it runs. The environment built there is kept, so
 * that startAgain() can launch a second process that shares everything with the first. The window
 * queries look up the current process id on each call, so after followRelaunch() they concern the
 * successor.
 */
#include "desktop/support/RunningProgram.h"
#include "desktopdriver/VirtualKeys.h"

#include "desktop/support/Deadline.h"
#include "desktop/support/KeyReceiver.h"
#include "desktop/support/VirtualDesktop.h"

#include "desktopdriver/FloatingWindows.h"
#include "desktopdriver/XEvents.h"
#include "platform/settings/SettingsStore.h"
#include "platform/x11/ProgramInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>

namespace {
const QString kConfig = QStringLiteral("/.config");
const QString kData = QStringLiteral("/.local/share");
const QString kApplications = QStringLiteral("/applications");
const QString kCache = QStringLiteral("/.cache");
const QString kRuntime = QStringLiteral("/runtime");
const QString kErrorFile = QStringLiteral("/pavrelle-errors.txt");
using namespace VirtualKeys;
// The program's settings under its configuration folder.
const QString kSettingsFile = QStringLiteral("/Pavrelle/io.pavrelle.Pavrelle.json");
// The %1 is the temporary home. No socket is made at this path, so an attempt to connect to it
// fails.
const QString kNoSessionBus = QStringLiteral("unix:path=%1/no-session-bus");
// A window manager's ping: the program answers it by sending it back to the root.
const char* const kProtocols = "WM_PROTOCOLS";
const char* const kPing = "_NET_WM_PING";

// Builds the message in the layout of the EWMH ping: the protocol atom, a timestamp, then the
// pinged window. The window is repeated in the data because the answer carries the root in its
// window field.
xcb_client_message_event_t ping(platform::x11::Connection& c, xcb_window_t window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = c.atom(kProtocols);
    event.data.data32[0] = c.atom(kPing);
    event.data.data32[1] = XCB_CURRENT_TIME;
    event.data.data32[2] = window;
    return event;
}

// Matches on the data, since the window field of the answer differs from that of the ping. The
// mask 0x7f drops the top bit of the type, which X sets on events sent by another client, as this
// answer is.
bool answers(const xcb_generic_event_t& event, const xcb_client_message_event_t& ping)
{
    const auto& answer = reinterpret_cast<const xcb_client_message_event_t&>(event);
    return (event.response_type & 0x7f) == XCB_CLIENT_MESSAGE && answer.type == ping.type
           && answer.data.data32[0] == ping.data.data32[0] && answer.data.data32[2] == ping.window;
}
} // namespace

std::unique_ptr<RunningProgram> RunningProgram::start(VirtualDesktop& desktop, bool firstStart,
                                                      const QHash<QString, bool>& settings, const QStringList& launcher,
                                                      const QHash<QString, QByteArray>& desktopFiles)
{
    // The members are destroyed in reverse order of declaration, so the process goes before the
    // temporary home it works in. Each early return below also drops the home.
    std::unique_ptr<RunningProgram> program(new RunningProgram);
    program->launcher_ = launcher;
    if (!program->home_.isValid())
        return nullptr;
    const QString home = program->home_.path();
    for (const QString& folder : {kConfig, kData, kCache, kRuntime})
        QDir().mkpath(home + folder);
    // The runtime folder must be private to the user.
    QFile::setPermissions(home + kRuntime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    platform::SettingsStore store(program->settingsFile());
    if (!firstStart) {
        store.setBool(QStringLiteral("PavrelleSetupCompletedV2"), true);
        // Settings of an earlier run would turn keep-open mode on once, for a user upgrading.
        store.setBool(QStringLiteral("PavrelleKeepOpenDefaultChecked"), true);
    }
    // Written after the setup defaults, so a caller's value for one of those keys replaces the
    // default.
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
        store.setBool(it.key(), it.value());
    const QString applications = home + kData + kApplications;
    QDir().mkpath(applications);
    for (auto it = desktopFiles.constBegin(); it != desktopFiles.constEnd(); ++it) {
        QFile file(applications + u'/' + it.key());
        // A partly written file fails the whole start, so the program is not launched against a
        // truncated entry.
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            return nullptr;
    }
    // The address is given explicitly even without a bus; otherwise a client could look for one by
    // itself.
    const QByteArray bus = desktop.sessionBus().isEmpty() ? kNoSessionBus.arg(home).toLocal8Bit() : desktop.sessionBus();
    program->environment_ = {{"DISPLAY", desktop.display()},
                                             // The tests run Qt offscreen; the program is to show real windows.
                                             {"QT_QPA_PLATFORM", "xcb"},
                                             {"HOME", home.toLocal8Bit()},
                                             {"XDG_CONFIG_HOME", (home + kConfig).toLocal8Bit()},
                                             {"XDG_DATA_HOME", (home + kData).toLocal8Bit()},
                                             {"XDG_CACHE_HOME", (home + kCache).toLocal8Bit()},
                                             {"XDG_RUNTIME_DIR", (home + kRuntime).toLocal8Bit()},
                                             {"DBUS_SESSION_BUS_ADDRESS", bus}};
    program->process_ = program->startAgain();
    return program->process_ ? std::move(program) : nullptr;
}

std::unique_ptr<ChildProcess> RunningProgram::startAgain() const
{
    // The program's path comes last, so a launcher receives it as its trailing argument. With an
    // empty launcher the path is the command itself. Each start names the same error file in the
    // home.
    return ChildProcess::start(launcher_ + QStringList{QStringLiteral(PAVRELLE_PROGRAM)}, environment_, -1,
                               home_.path() + kErrorFile);
}

QString RunningProgram::configHome() const { return home_.path() + kConfig; }

QString RunningProgram::settingsFile() const { return configHome() + kSettingsFile; }

namespace {
// The running processes of the program whose environment holds `entry`.
QList<pid_t> programProcessesWith(const QByteArray& entry)
{
    // Resolved through symbolic links, because /proc/<pid>/exe also resolves to the real file and
    // the two paths are compared as text.
    const QString program = QFileInfo(QStringLiteral(PAVRELLE_PROGRAM)).canonicalFilePath();
    QList<pid_t> found;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const pid_t pid = pid_t(name.toInt(&isNumber));
        // The folders with a numeric name in /proc are the processes; others, such as /proc/sys,
        // are passed over.
        if (!isNumber || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != program)
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        // The entries of environ are separated by null bytes. Comparing whole entries keeps
        // "HOME=/tmp/a" from matching "HOME=/tmp/ab". A process that ended since the listing
        // cannot be opened and is skipped.
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(entry))
            found.append(pid);
    }
    return found;
}
} // namespace

// Finds the successor by the variable in its environment that names the process it replaces. If
// the old id was 4100, the entry looked for is that variable followed by "=4100". process_ changes
// only on success, so after a failure the object still refers to the old process.
bool RunningProgram::followRelaunch(double seconds)
{
    const pid_t before = pid();
    if (!process_->waitForExit(seconds) || process_->exitStatus() != 0)
        return false;
    const QList<pid_t> successors =
        programProcessesWith(QByteArray(platform::x11::ProgramInstance::replacesVariable) + '=' + QByteArray::number(before));
    // With none there is nothing to follow, and with several there is no telling which one to
    // adopt.
    if (successors.size() != 1)
        return false;
    auto successor = ChildProcess::adopt(successors.first());
    if (!successor)
        return false;
    process_ = std::move(successor);
    return true;
}

QList<pid_t> RunningProgram::processesOfItsHome() const
{
    // The temporary home is unique to this object, so its path tells these processes from those of
    // another test running at the same time.
    return programProcessesWith(QByteArray("HOME=") + environment_.value("HOME"));
}


QString RunningProgram::dataHome() const { return home_.path() + kData; }

QString RunningProgram::errorOutput() const
{
    QFile file(home_.path() + kErrorFile);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool RunningProgram::quit(double seconds)
{
    // SIGTERM can be handled, so the program gets the chance to shut down in order. It is not
    // followed by a harder signal: on false the process may still be running.
    kill(pid(), SIGTERM);
    return process_->waitForExit(seconds);
}

bool RunningProgram::waitUntilIdle(VirtualDesktop& desktop) const
{
    FloatingWindows floating(desktop.x(), pid());
    QList<xcb_window_t> windows;
    // A ping needs a window to go to, so the first step is to wait until the program has made one.
    if (!desktop.waitUntil([&] { return !(windows = floating.made()).isEmpty(); }))
        return false;
    // A connection of its own sees the answer on the root; the desktop's takes its events away.
    auto probe = platform::x11::Connection::open(desktop.display());
    if (!probe)
        return false;
    // Selected before the ping goes out, or the answer could pass unseen. Several clients may
    // select this mask on the root at once, so it does not get in the way of a window manager.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(probe->xcb(), probe->root(), XCB_CW_EVENT_MASK, &mask);
    const xcb_client_message_event_t sent = ping(*probe, windows.first());
    // With no event mask the event goes to the client that made the window.
    xcb_send_event(probe->xcb(), false, sent.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&sent));
    // Requests wait in a local buffer until flushed; without this the wait below could run out
    // before the ping was sent.
    probe->flush();
    return XEvents::waitFor(*probe, Deadline(VirtualDesktop::kWait).end(),
                            [&](const xcb_generic_event_t& event) { return answers(event, sent); });
}

bool RunningProgram::panelShown(VirtualDesktop& desktop) const
{
    return !FloatingWindows(desktop.x(), pid()).shown().isEmpty();
}

bool RunningProgram::openSwitcher(VirtualDesktop& desktop, KeyReceiver& front) const
{
    const uint8_t super = x(kCommand), tab = x(kTab);
    const KeyReceiver::Key tabInFront{true, tab, XCB_MOD_MASK_4};
    // Lets events arriving at the front window wake the wait below, which would otherwise watch
    // only for what the desktop itself sees.
    desktop.wakeOn(front.fd());
    const Deadline deadline(VirtualDesktop::kWait);
    while (!deadline.passed()) {
        // Only keys received from here on count for this round; a Tab left from an earlier round
        // would end the wait at once.
        const auto before = front.received().size();
        desktop.press(super);
        desktop.press(tab);
        desktop.release(tab);
        // Either outcome ends the round early: the panel showed, or the Tab went to the front
        // window, which means the shortcut was not yet taken.
        const bool answered = desktop.waitUntil([&] {
            front.collect();
            return panelShown(desktop) || front.received().mid(before).contains(tabInFront);
        });
        if (answered && panelShown(desktop))
            return true;
        // Each round starts from a released Super, so the next press is a fresh one. It also means
        // that Super is up when this method returns false.
        desktop.release(super);
    }
    return false;
}
