/*
 * Builds window descriptions from the window manager's stacking list, read over the calling
 * thread's connection. Both queries go through one helper that fetches the list, turns it front to
 * back and hands it to a lambda: one reads full client details and filters them, the other reads
 * just the owning processes. An absent result means that the list could not be read, while an
 * empty one means that no window was left to report.
 */
#include "platform/x11/X11WindowServer.h"

#include "platform/x11/ClientReader.h"
#include "platform/x11/ThreadConnection.h"

#include <algorithm>
#include <functional>

namespace platform::x11 {

namespace {
// Window levels in the numbers macOS gives them.
constexpr qint64 kNormalLayer = 0;
constexpr qint64 kDockLayer = 20;
constexpr qint64 kPopUpLayer = 101;
constexpr qint64 kDesktopLayer = -2147483623;

// Types not named here, ordinary windows among them, fall to the normal layer.
qint64 layerOf(WindowType type)
{
    switch (type) {
    case WindowType::dock:
        return kDockLayer;
    case WindowType::desktop:
        return kDesktopLayer;
    case WindowType::menu:
    case WindowType::splash:
    case WindowType::notification:
        return kPopUpLayer;
    default:
        return kNormalLayer;
    }
}

using ClientLister = std::function<QList<WindowDescription>(ClientReader&, const QList<xcb_window_t>& frontToBack)>;

// What `list` makes of the managed clients, front to back; absent when the list cannot be read.
std::optional<QList<WindowDescription>> listClients(const ClientLister& list)
{
    Connection* c = ThreadConnection::get();
    if (!c)
        return std::nullopt;
    // The reader refers to this connection and is passed on to `list`, so the stacking order and
    // the details come over the same one.
    ClientReader reader(*c);
    auto stacking = reader.clientListStacking();
    if (!stacking.ok())
        return std::nullopt;
    // The stacking list runs from bottom to top, so 1, 2, 3 becomes 3, 2, 1 with the topmost
    // window first.
    QList<xcb_window_t> frontToBack = *stacking.value;
    std::reverse(frontToBack.begin(), frontToBack.end());
    return list(reader, frontToBack);
}

} // namespace

// Process, bounds, title and class are left out when the client lacks them, so callers must expect
// missing keys; number, layer, on-screen state and alpha are set for every client.
WindowDescription X11WindowServer::describe(const ClientInfo& client, uint32_t currentDesktop)
{
    WindowDescription d;
    d.insert(WindowKey::number, qint64(client.window));
    if (client.pid)
        d.insert(WindowKey::ownerPID, qint64(*client.pid));
    d.insert(WindowKey::layer, layerOf(client.type));
    // All three must hold: a viewable window on another desktop, or one whose state is hidden,
    // counts as off screen.
    d.insert(WindowKey::isOnscreen, client.viewable && client.isOnDesktop(currentDesktop) && !client.state.hidden);
    d.insert(WindowKey::alpha, client.opacity.value_or(1.0));
    if (client.frame) {
        d.insert(WindowKey::bounds, QVariantMap{{QStringLiteral("X"), client.frame->x()},
                                                {QStringLiteral("Y"), client.frame->y()},
                                                {QStringLiteral("Width"), client.frame->width()},
                                                {QStringLiteral("Height"), client.frame->height()}});
    }
    if (client.title)
        d.insert(WindowKey::name, *client.title);
    if (client.wmClass)
        d.insert(WindowKey::ownerName, client.wmClass->className);
    return d;
}

std::optional<QList<WindowDescription>> X11WindowServer::windowList(uint32_t options)
{
    return listClients([options](ClientReader& reader, const QList<xcb_window_t>& frontToBack) {
        // When the current desktop cannot be read, the first one, 0, is assumed.
        const uint32_t current = reader.currentDesktop().value.value_or(0);
        QList<WindowDescription> list;
        for (const ClientInfo& client : reader.describe(frontToBack)) {
            // A window can be destroyed between the reading of the list and that of its details.
            if (!client.exists)
                continue;
            if ((options & WindowListOption::excludeDesktopElements) && client.type == WindowType::desktop)
                continue;
            WindowDescription d = describe(client, current);
            // Tests the value just stored, so the filter and the reported state cannot disagree.
            if ((options & WindowListOption::onScreenOnly) && !d.value(WindowKey::isOnscreen).toBool())
                continue;
            list.append(std::move(d));
        }
        return list;
    });
}

std::optional<QList<WindowDescription>> X11WindowServer::windowOwners()
{
    return listClients([](ClientReader& reader, const QList<xcb_window_t>& frontToBack) {
        // Owners are matched to windows by index, so both lists must keep the same order and
        // length.
        const QList<std::optional<pid_t>> owners = reader.owners(frontToBack);
        QList<WindowDescription> list;
        for (qsizetype i = 0; i < frontToBack.size(); ++i) {
            WindowDescription d;
            d.insert(WindowKey::number, qint64(frontToBack[i]));
            // A window with no known process stays in the list with its number alone.
            if (owners[i])
                d.insert(WindowKey::ownerPID, qint64(*owners[i]));
            list.append(std::move(d));
        }
        return list;
    });
}

} // namespace platform::x11
