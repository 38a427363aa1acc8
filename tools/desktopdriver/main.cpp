// desktopdriver: one switch on the X display in $DISPLAY, as a person makes it, with a
// picture of the open switcher.
//
//   desktopdriver switch PID PNG
//
// Holds Super and presses Tab until the program with process id PID shows its panel,
// saves the screen as PNG once the panel is drawn, lets Super go and waits until another
// window is in front or another desktop is shown. Exits 0 when all of that happened.

#include "desktopdriver/FloatingWindows.h"
#include "desktopdriver/HeldChords.h"
#include "desktopdriver/VirtualKeys.h"
#include "desktopdriver/XEvents.h"
#include "desktopdriver/ScreenChanges.h"
#include "desktopdriver/Screenshot.h"
#include "desktopdriver/XTestKeys.h"

#include "platform/x11/ClientReader.h"

#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

using platform::x11::Connection;
using Clock = std::chrono::steady_clock;

namespace {

using namespace VirtualKeys;
// A freshly started program takes its shortcut a little after its start; Super+Tab is
// pressed once the program holds it, so one press makes one session.
constexpr auto kProgramReady = std::chrono::seconds(20);
constexpr auto kShortcutCheck = std::chrono::milliseconds(50);
// On a first start the program opens its setup window, which ends a session begun before
// it: the switcher is opened once the window manager's list of windows has been still
// this long.
constexpr auto kWindowsStill = std::chrono::seconds(1);
constexpr uint8_t kEventTypeMask = 0x7f;
constexpr auto kPanelShown = std::chrono::seconds(5);
// The panel counts as drawn once nothing has been drawn inside it for this long.
constexpr auto kDrawnQuiet = std::chrono::milliseconds(300);
constexpr auto kPanelDrawn = std::chrono::seconds(5);
constexpr auto kSwitched = std::chrono::seconds(5);
const char* const kUsage = "usage: desktopdriver switch PID PNG\n";

bool waitForShortcut(Connection& x)
{
    const auto giveUp = Clock::now() + kProgramReady;
    while (!HeldChords::isHeld(x, VirtualKeys::x(kTab), XCB_MOD_MASK_4)) {
        if (Clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(kShortcutCheck);
    }
    return true;
}

void waitUntilWindowsAreStill(Connection& x)
{
    const xcb_atom_t windows = x.ewmh()->_NET_CLIENT_LIST;
    const auto changesWindows = [&](const xcb_generic_event_t& e) {
        return (e.response_type & kEventTypeMask) == XCB_PROPERTY_NOTIFY
               && reinterpret_cast<const xcb_property_notify_event_t&>(e).atom == windows;
    };
    const auto giveUp = Clock::now() + kProgramReady;
    while (Clock::now() < giveUp && XEvents::waitFor(x, std::min(giveUp, Clock::now() + kWindowsStill), changesWindows)) {
    }
}

std::optional<QRect> openSwitcher(Connection& x, FloatingWindows& floating)
{
    if (!waitForShortcut(x))
        return std::nullopt;
    waitUntilWindowsAreStill(x);
    XTestKeys::press(x, VirtualKeys::x(kCommand));
    XTestKeys::press(x, VirtualKeys::x(kTab));
    XTestKeys::release(x, VirtualKeys::x(kTab));
    if (XEvents::waitFor(x, Clock::now() + kPanelShown, [&](const xcb_generic_event_t& e) { return floating.isShownBy(e); })) {
        const auto shown = floating.shown();
        if (!shown.isEmpty())
            return shown.first().frame;
    }
    XTestKeys::release(x, VirtualKeys::x(kCommand));
    return std::nullopt;
}

// Waits until something was drawn inside `frame` and drawing there has stopped.
void waitUntilDrawn(Connection& x, const ScreenChanges& changes, const QRect& frame)
{
    const auto giveUp = Clock::now() + kPanelDrawn;
    bool drawn = false;
    while (Clock::now() < giveUp) {
        const auto until = drawn ? std::min(giveUp, Clock::now() + kDrawnQuiet) : giveUp;
        const bool more = XEvents::waitFor(x, until, [&](const xcb_generic_event_t& e) {
            const auto area = changes.changeIn(e);
            return area && area->intersects(frame);
        });
        if (!more && drawn)
            return;
        drawn = drawn || more;
    }
}

// The topmost shown window on the current desktop that is not the program's own: the
// window a person sees in front. Not the active window, which a window that takes no
// input focus (xclock) never becomes, though the switch raises it all the same.
std::optional<xcb_window_t> frontWindow(platform::x11::ClientReader& reader, pid_t program, uint32_t desktop)
{
    constexpr uint32_t everyDesktop = 0xFFFFFFFF;
    auto stacking = reader.clientListStacking().value.value_or(QList<xcb_window_t>{});
    std::reverse(stacking.begin(), stacking.end());
    for (const xcb_window_t window : stacking) {
        const auto on = reader.desktop(window).value;
        if (reader.viewable(window).value.value_or(false) && on && (*on == desktop || *on == everyDesktop)
            && reader.pid(window).value != program)
            return window;
    }
    return std::nullopt;
}

int switchOnce(pid_t pid, const QString& png)
{
    auto x = Connection::open();
    if (!x) {
        std::fprintf(stderr, "desktopdriver: no X display in $DISPLAY\n");
        return 1;
    }
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x->xcb(), x->root(), XCB_CW_EVENT_MASK, &mask);
    const auto changes = ScreenChanges::watch(*x);
    platform::x11::ClientReader reader(*x);
    const auto front = [&] {
        const uint32_t desktop = reader.currentDesktop().value.value_or(0);
        return std::pair(frontWindow(reader, pid, desktop), desktop);
    };
    const auto before = front();
    FloatingWindows floating(*x, pid);

    const auto frame = openSwitcher(*x, floating);
    if (!frame) {
        std::fprintf(stderr, "desktopdriver: the switcher did not open\n");
        return 1;
    }
    if (changes)
        waitUntilDrawn(*x, *changes, *frame);
    const QImage screen = Screenshot::grab(*x, QRect(QPoint(0, 0), x->rootSize()));
    const bool saved = !screen.isNull() && screen.save(png, "PNG");
    XTestKeys::release(*x, VirtualKeys::x(kCommand));
    std::printf(saved ? "desktopdriver: the open switcher is pictured in %s\n" : "desktopdriver: could not save %s\n",
                qPrintable(png));

    // A window on another desktop comes after its desktop: the switch is done once it is in front there.
    auto now = before;
    const auto arrived = [&] {
        now = front();
        return now.first && now != before;
    };
    const bool switched = arrived() || XEvents::waitFor(*x, Clock::now() + kSwitched, [&](const xcb_generic_event_t&) { return arrived(); });
    if (switched)
        std::printf("desktopdriver: switched to window 0x%x on desktop %u\n", unsigned(*now.first),
                    unsigned(now.second));
    else
        std::fprintf(stderr, "desktopdriver: no other window came to the front\n");
    return saved && switched ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // PNG writing needs Qt's image plugins, not a window system.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4 || QString::fromLocal8Bit(argv[1]) != QStringLiteral("switch")) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    bool ok = false;
    const pid_t pid = pid_t(QString::fromLocal8Bit(argv[2]).toInt(&ok));
    if (!ok) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return switchOnce(pid, QString::fromLocal8Bit(argv[3]));
}
