#include "desktop/support/RunningProgram.h"
#include "desktopdriver/VirtualKeys.h"

#include "desktop/support/Deadline.h"
#include "desktop/support/KeyReceiver.h"
#include "desktop/support/VirtualDesktop.h"

#include "desktopdriver/FloatingWindows.h"

#include <QDir>

#include <csignal>

namespace {
const QString kConfig = QStringLiteral("/.config");
const QString kData = QStringLiteral("/.local/share");
const QString kCache = QStringLiteral("/.cache");
const QString kRuntime = QStringLiteral("/runtime");
using namespace VirtualKeys;
const QString kNoSessionBus = QStringLiteral("unix:path=%1/no-session-bus");
} // namespace

std::unique_ptr<RunningProgram> RunningProgram::start(VirtualDesktop& desktop)
{
    std::unique_ptr<RunningProgram> program(new RunningProgram);
    if (!program->home_.isValid())
        return nullptr;
    const QString home = program->home_.path();
    for (const QString& folder : {kConfig, kData, kCache, kRuntime})
        QDir().mkpath(home + folder);
    // The runtime folder must be private to the user.
    QFile::setPermissions(home + kRuntime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray bus = desktop.sessionBus().isEmpty() ? kNoSessionBus.arg(home).toLocal8Bit() : desktop.sessionBus();
    program->process_ = ChildProcess::start({QStringLiteral(PAVRELLE_PROGRAM)},
                                            {{"DISPLAY", desktop.display()},
                                             // The tests run Qt offscreen; the program is to show real windows.
                                             {"QT_QPA_PLATFORM", "xcb"},
                                             {"HOME", home.toLocal8Bit()},
                                             {"XDG_CONFIG_HOME", (home + kConfig).toLocal8Bit()},
                                             {"XDG_DATA_HOME", (home + kData).toLocal8Bit()},
                                             {"XDG_CACHE_HOME", (home + kCache).toLocal8Bit()},
                                             {"XDG_RUNTIME_DIR", (home + kRuntime).toLocal8Bit()},
                                             {"DBUS_SESSION_BUS_ADDRESS", bus}});
    return program->process_ ? std::move(program) : nullptr;
}

QString RunningProgram::configHome() const { return home_.path() + kConfig; }

QString RunningProgram::dataHome() const { return home_.path() + kData; }

bool RunningProgram::quit(double seconds)
{
    kill(pid(), SIGTERM);
    return process_->waitForExit(seconds);
}

bool RunningProgram::panelShown(VirtualDesktop& desktop) const
{
    return !FloatingWindows(desktop.x(), pid()).shown().isEmpty();
}

bool RunningProgram::openSwitcher(VirtualDesktop& desktop, KeyReceiver& front) const
{
    const uint8_t super = x(kCommand), tab = x(kTab);
    const KeyReceiver::Key tabInFront{true, tab, XCB_MOD_MASK_4};
    desktop.wakeOn(front.fd());
    const Deadline deadline(VirtualDesktop::kWait);
    while (!deadline.passed()) {
        const auto before = front.received().size();
        desktop.press(super);
        desktop.press(tab);
        desktop.release(tab);
        const bool answered = desktop.waitUntil([&] {
            front.collect();
            return panelShown(desktop) || front.received().mid(before).contains(tabInFront);
        });
        if (answered && panelShown(desktop))
            return true;
        desktop.release(super);
    }
    return false;
}
