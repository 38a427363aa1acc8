/*
 * Combines the toolkit's display options with what the desktop publishes, and tracks whether a
 * compositor runs. The event pump's functions keep the compositor flag up to date and hand a
 * change to the main dispatcher, where the observers are called.
 */
#include "platform/x11/X11DisplaySettings.h"

#include "platform/dispatch/Dispatcher.h"
#include "platform/x11/Compositor.h"
#include "platform/x11/EventPump.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace platform::x11 {

namespace {

// Where a session bus is known without launching one: named in the environment, or at its
// standard place in the user's runtime folder.
bool hasSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

} // namespace

X11DisplaySettings::X11DisplaySettings()
{
    if (hasSessionBus()) {
        portal_ = std::make_unique<PortalAppearance>([this] { notifyObservers(); });
        gnome_ = std::make_unique<GnomeAppearance>([this] { notifyObservers(); });
    }
    // The queued notification holds only a weak reference, so once this object is gone the lock
    // fails and its pointer is not used.
    std::weak_ptr<bool> alive = alive_;
    auto compositor = compositor_;
    pump_ = EventPump::start(
        [compositor](Connection& c) {
            // Watching starts before the first look, so a compositor that comes or goes in between
            // still causes an event.
            Compositor::watch(c);
            compositor->store(Compositor::isRunning(c));
        },
        [this, alive, compositor](Connection& c, const QList<WindowEvent>& events) {
            if (std::none_of(events.begin(), events.end(), [](const WindowEvent& event) {
                    return event.kind == WindowEvent::Kind::compositorChanged;
                }))
                return;
            const bool running = Compositor::isRunning(c);
            // With true stored and a compositor still running, exchange gives back true and nobody
            // is told; only a real flip goes on.
            if (compositor->exchange(running) == running)
                return;
            Dispatcher::shared().main().async([this, alive] {
                if (alive.lock())
                    notifyObservers();
            });
        });
}

X11DisplaySettings::~X11DisplaySettings() = default;

DisplayOptions X11DisplaySettings::options() const
{
    DisplayOptions result = QtDisplaySettings::options();
    // Both sources are made together, so a portal implies the GNOME one. Without them the empty
    // appearance leaves the toolkit's dark value standing.
    const DesktopAppearance desktop =
        portal_ ? portal_->current().orElse(gnome_->current()) : DesktopAppearance{};
    result.dark = desktop.dark.value_or(result.dark);
    result.increaseContrast = desktop.increaseContrast.value_or(false);
    result.reduceTransparency = desktop.reduceMotion.value_or(false);
    return result;
}

} // namespace platform::x11
