/*
 * Turns window properties, geometry and attributes on the X server into typed values, each with a
 * status that tells a vanished window from a missing value. Requests go out first as cookies and
 * replies are decoded afterwards: a single read does both in one call, while describe() sends the
 * requests for all its windows before it waits for the first reply. Windows that publish no
 * process id get a second batch of queries through the resource extension. windowsOf() chains
 * these steps: the root's window list, then the owners, then a description of just the matching
 * windows.
 */
#include "platform/x11/ClientReader.h"

#include "platform/x11/IconImage.h"
#include "platform/x11/PropertyValues.h"
#include "platform/x11/ScreenCoordinates.h"
#include "platform/x11/ServerPixmap.h"
#include "platform/x11/X11ObserverHub.h"


#include <xcb/res.h>

#include <algorithm>
#include <type_traits>

namespace platform::x11 {

namespace {

// Property lengths are in 32-bit units; titles and lists never come near this.
constexpr uint32_t kPropertyLength = 4096;
// An icon property holds several sizes of up to 256 × 256 pixels; more than this is refused.
constexpr uint32_t kIconPropertyLength = 4 * 1024 * 1024;
// Opacity is published as a 32-bit fraction of this value: 4294967295 reads as 1.0, 2147483648 as
// about 0.5.
constexpr double kOpaque = 4294967295.0;
// WM_HINTS: nine 32-bit fields.
constexpr uint32_t kHintsLength = 9;

using PropertyReply = XReply<xcb_get_property_reply_t>;

// Takes ownership of the error and frees it, so callers must not touch it afterwards. A null
// error, as after a broken connection, counts as failed. Geometry requests address a drawable
// rather than a window, so a vanished window can show up under either error code.
XStatus failureOf(xcb_generic_error_t* error)
{
    const bool gone = error && (error->error_code == XCB_WINDOW || error->error_code == XCB_DRAWABLE);
    std::free(error);
    return gone ? XStatus::badWindow : XStatus::failed;
}

// `fetch` is one of xcb's reply functions bound to its cookie; it fills in the error.
template <class Fetch>
auto answer(Fetch fetch)
{
    xcb_generic_error_t* error = nullptr;
    auto* raw = fetch(&error);
    using Reply = std::remove_pointer_t<decltype(raw)>;
    // xcb returns no reply both for an error and for a lost connection; failureOf() sorts out
    // which and frees the error.
    if (!raw)
        return XRead<XReply<Reply>>::fail(failureOf(error));
    std::free(error);
    return XRead<XReply<Reply>>::of(XReply<Reply>(raw));
}

// Waits for the reply and accepts it only with the expected type and format. The format check
// matters because the decoders read the bytes as either characters or 32-bit units.
XRead<PropertyReply> property(xcb_connection_t* c, xcb_get_property_cookie_t cookie, xcb_atom_t type, uint8_t format)
{
    auto read = answer([&](xcb_generic_error_t** e) { return xcb_get_property_reply(c, cookie, e); });
    if (!read.ok())
        return read;
    const auto& reply = *read.value;
    // Asking for an absent property is no error to the server: it replies with type None. That
    // case and a property of the wrong type both become noValue.
    if (reply->type == XCB_ATOM_NONE || (type != XCB_GET_PROPERTY_TYPE_ANY && reply->type != type)
        || reply->format != format)
        return XRead<PropertyReply>::fail(XStatus::noValue);
    return read;
}

// Runs the decoder only on a successful read and passes other statuses through unchanged. A
// decoder that finds nothing usable returns nullopt, which becomes noValue.
template <class T, class Decode>
XRead<T> decoded(const XRead<PropertyReply>& read, Decode decode)
{
    if (!read.ok())
        return XRead<T>::fail(read.status);
    std::optional<T> value = decode(read.value->get());
    return value ? XRead<T>::of(std::move(*value)) : XRead<T>::fail(XStatus::noValue);
}

// A vanished window settles the matter, so badWindow is returned without looking at the fallback.
// After any other failure the caller gets the fallback's result, including its status. Both
// arguments are complete reads, so both replies have been taken by the time this chooses.
template <class T>
XRead<T> firstOf(const XRead<T>& preferred, const XRead<T>& fallback)
{
    return preferred.ok() || preferred.status == XStatus::badWindow ? preferred : fallback;
}

// A client that does not publish _NET_WM_PID is still known to the server: for a local
// client the resource extension tells the process that made the window.
xcb_res_query_client_ids_cookie_t askOwner(Connection& c, xcb_window_t window)
{
    // The spec carries the window's id in place of a client's: the extension finds the client that
    // owns the given resource.
    const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    return xcb_res_query_client_ids(c.xcb(), 1, &spec);
}

// A refused query and a reply without a local process id both end as nullopt, so callers can't
// tell them apart.
std::optional<pid_t> ownerPid(Connection& c, xcb_res_query_client_ids_cookie_t cookie)
{
    XReply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(c.xcb(), cookie, nullptr));
    if (!reply)
        return std::nullopt;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        // The length test guards the dereference below it against an entry that carries no value.
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && xcb_res_client_id_value_value_length(it.data) >= 1)
            return pid_t(*xcb_res_client_id_value_value(it.data));
    }
    return std::nullopt;
}

} // namespace

// One window's outstanding requests, filled by request() and redeemed by collect(). A cookie is
// good for one reply, so no member may be read twice.
struct ClientReader::Cookies {
    xcb_get_property_cookie_t pid, netName, wmName, state, type, transient, desktop, allowed, extents, opacity, wmClass;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_window_attributes_cookie_t attributes;
};

namespace {

// Pairs each kind of request with its decoder. ask() merely queues a request; the other methods
// block until the reply for their cookie is there. It holds just a reference, so making one per
// call costs nothing.
struct Requests {
    Connection& c;

    xcb_get_property_cookie_t ask(xcb_window_t window, xcb_atom_t atom, uint32_t length = kPropertyLength)
    {
        // The server is asked for any type so that property() can do the type check itself. The
        // length counts 32-bit units from offset 0: the default of 4096 fetches up to 16384 bytes.
        return xcb_get_property(c.xcb(), 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, length);
    }

    // Also serves window ids, which are 32-bit values too; the caller then passes the matching
    // type, or property() would reject the reply.
    XRead<uint32_t> cardinal(xcb_get_property_cookie_t cookie, xcb_atom_t type = XCB_ATOM_CARDINAL)
    {
        return decoded<uint32_t>(property(c.xcb(), cookie, type, 32), [](auto* r) { return PropertyValues::firstCardinal(PropertyValues::of(r)); });
    }

    XRead<QList<uint32_t>> list(xcb_get_property_cookie_t cookie, xcb_atom_t type)
    {
        return decoded<QList<uint32_t>>(property(c.xcb(), cookie, type, 32),
                                        [](auto* r) { return std::optional(PropertyValues::cardinals(PropertyValues::of(r))); });
    }

    XRead<QString> netName(xcb_get_property_cookie_t cookie)
    {
        return decoded<QString>(property(c.xcb(), cookie, c.ewmh()->UTF8_STRING, 8),
                                [](auto* r) { return std::optional(PropertyValues::utf8Text(PropertyValues::of(r))); });
    }

    // Accepts any type, since clients store WM_NAME in different text encodings; just the 8-bit
    // format is required.
    XRead<QString> wmName(xcb_get_property_cookie_t cookie)
    {
        return decoded<QString>(property(c.xcb(), cookie, XCB_GET_PROPERTY_TYPE_ANY, 8),
                                [](auto* r) { return std::optional(PropertyValues::legacyText(PropertyValues::of(r))); });
    }

    XRead<ClientState> state(xcb_get_property_cookie_t cookie)
    {
        auto atoms = list(cookie, XCB_ATOM_ATOM);
        // A window without the property simply has no states, so noValue turns into a successful
        // empty state. Real failures still pass through. type() and allowed() treat absence the
        // same way.
        if (atoms.status == XStatus::noValue)
            return XRead<ClientState>::of({});
        if (!atoms.ok())
            return XRead<ClientState>::fail(atoms.status);
        return XRead<ClientState>::of(PropertyValues::state(*atoms.value, *c.ewmh()));
    }

    XRead<WindowType> type(xcb_get_property_cookie_t cookie)
    {
        auto atoms = list(cookie, XCB_ATOM_ATOM);
        if (atoms.status == XStatus::noValue)
            return XRead<WindowType>::of(WindowType::none);
        if (!atoms.ok())
            return XRead<WindowType>::fail(atoms.status);
        return XRead<WindowType>::of(PropertyValues::type(*atoms.value, *c.ewmh()));
    }

    XRead<AllowedActions> allowed(xcb_get_property_cookie_t cookie)
    {
        auto atoms = list(cookie, XCB_ATOM_ATOM);
        if (atoms.status == XStatus::noValue)
            return XRead<AllowedActions>::of({});
        if (!atoms.ok())
            return XRead<AllowedActions>::fail(atoms.status);
        return XRead<AllowedActions>::of(PropertyValues::allowedActions(*atoms.value, *c.ewmh()));
    }

    // Unlike the states, a missing opacity stays noValue, so a caller can tell "not set" from an
    // explicit 1.0.
    XRead<double> opacity(xcb_get_property_cookie_t cookie)
    {
        auto raw = cardinal(cookie);
        return raw.ok() ? XRead<double>::of(*raw.value / kOpaque) : XRead<double>::fail(raw.status);
    }

    XRead<WmClass> wmClass(xcb_get_property_cookie_t cookie)
    {
        return decoded<WmClass>(property(c.xcb(), cookie, XCB_ATOM_STRING, 8),
                                [](auto* r) { return PropertyValues::wmClass(PropertyValues::of(r)); });
    }

    XRead<QRectF> frame(xcb_get_geometry_cookie_t geometryCookie, xcb_translate_coordinates_cookie_t originCookie,
                        xcb_get_property_cookie_t extentsCookie)
    {
        // All three replies are taken before any status is checked. An early return between them
        // would leave a reply queued in xcb.
        auto geometry = answer([&](xcb_generic_error_t** e) { return xcb_get_geometry_reply(c.xcb(), geometryCookie, e); });
        auto origin = answer(
            [&](xcb_generic_error_t** e) { return xcb_translate_coordinates_reply(c.xcb(), originCookie, e); });
        auto extents = list(extentsCookie, XCB_ATOM_CARDINAL);
        if (!geometry.ok())
            return XRead<QRectF>::fail(geometry.status);
        if (!origin.ok())
            return XRead<QRectF>::fail(origin.status);
        // The position comes from translating the window's own corner to root coordinates. The
        // geometry reply's x and y are relative to the parent, which is often the window manager's
        // decoration window.
        QRect rect((*origin.value)->dst_x, (*origin.value)->dst_y, (*geometry.value)->width,
                   (*geometry.value)->height);
        // Without readable extents the rectangle stays that of the client area alone.
        if (extents.ok())
            rect = PropertyValues::framed(rect, *extents.value);
        return XRead<QRectF>::of(ScreenCoordinates::fromX(rect, c.rootSize().height()));
    }

    XRead<bool> viewable(xcb_get_window_attributes_cookie_t cookie)
    {
        auto attributes = answer([&](xcb_generic_error_t** e) { return xcb_get_window_attributes_reply(c.xcb(), cookie, e); });
        if (!attributes.ok())
            return XRead<bool>::fail(attributes.status);
        // Viewable means that the window and all its ancestors are mapped, so a mapped window
        // inside an unmapped parent gives false.
        return XRead<bool>::of((*attributes.value)->map_state == XCB_MAP_STATE_VIEWABLE);
    }
};

} // namespace

XRead<QList<xcb_window_t>> ClientReader::clientListStacking()
{
    Requests r{c_};
    return r.list(r.ask(c_.root(), c_.ewmh()->_NET_CLIENT_LIST_STACKING), XCB_ATOM_WINDOW);
}

XRead<QList<xcb_window_t>> ClientReader::clientList()
{
    Requests r{c_};
    return r.list(r.ask(c_.root(), c_.ewmh()->_NET_CLIENT_LIST), XCB_ATOM_WINDOW);
}

XRead<xcb_window_t> ClientReader::activeWindow()
{
    Requests r{c_};
    return r.cardinal(r.ask(c_.root(), c_.ewmh()->_NET_ACTIVE_WINDOW), XCB_ATOM_WINDOW);
}

XRead<uint32_t> ClientReader::currentDesktop()
{
    Requests r{c_};
    return r.cardinal(r.ask(c_.root(), c_.ewmh()->_NET_CURRENT_DESKTOP));
}

XRead<uint32_t> ClientReader::numberOfDesktops()
{
    Requests r{c_};
    return r.cardinal(r.ask(c_.root(), c_.ewmh()->_NET_NUMBER_OF_DESKTOPS));
}

XRead<pid_t> ClientReader::pid(xcb_window_t window)
{
    Requests r{c_};
    auto raw = r.cardinal(r.ask(window, c_.ewmh()->_NET_WM_PID));
    if (raw.ok())
        return XRead<pid_t>::of(pid_t(*raw.value));
    // Just a missing property leads to the second round trip; a vanished window is reported at
    // once.
    if (raw.status != XStatus::noValue)
        return XRead<pid_t>::fail(raw.status);
    auto owner = ownerPid(c_, askOwner(c_, window));
    return owner ? XRead<pid_t>::of(*owner) : XRead<pid_t>::fail(XStatus::noValue);
}

XRead<QString> ClientReader::title(xcb_window_t window)
{
    Requests r{c_};
    // Both names are requested before either reply is awaited, so the fallback costs no extra
    // round trip. Both replies are always read, even when the first one wins.
    auto netName = r.ask(window, c_.ewmh()->_NET_WM_NAME);
    auto wmName = r.ask(window, XCB_ATOM_WM_NAME);
    auto preferred = r.netName(netName);
    return firstOf(preferred, r.wmName(wmName));
}

XRead<ClientState> ClientReader::state(xcb_window_t window)
{
    Requests r{c_};
    return r.state(r.ask(window, c_.ewmh()->_NET_WM_STATE));
}

XRead<WindowType> ClientReader::type(xcb_window_t window)
{
    Requests r{c_};
    return r.type(r.ask(window, c_.ewmh()->_NET_WM_WINDOW_TYPE));
}

XRead<xcb_window_t> ClientReader::transientFor(xcb_window_t window)
{
    Requests r{c_};
    return r.cardinal(r.ask(window, XCB_ATOM_WM_TRANSIENT_FOR), XCB_ATOM_WINDOW);
}

XRead<uint32_t> ClientReader::desktop(xcb_window_t window)
{
    Requests r{c_};
    return r.cardinal(r.ask(window, c_.ewmh()->_NET_WM_DESKTOP));
}

XRead<AllowedActions> ClientReader::allowedActions(xcb_window_t window)
{
    Requests r{c_};
    return r.allowed(r.ask(window, c_.ewmh()->_NET_WM_ALLOWED_ACTIONS));
}

XRead<QRectF> ClientReader::frame(xcb_window_t window)
{
    Requests r{c_};
    auto geometry = xcb_get_geometry(c_.xcb(), window);
    auto origin = xcb_translate_coordinates(c_.xcb(), window, c_.root(), 0, 0);
    // The extents are requested while the arguments are evaluated, so all three requests are
    // queued before frame() starts to wait.
    return r.frame(geometry, origin, r.ask(window, c_.ewmh()->_NET_FRAME_EXTENTS));
}

XRead<double> ClientReader::opacity(xcb_window_t window)
{
    Requests r{c_};
    // This atom is looked up by name through the connection's cache: the first use costs a round
    // trip, later ones none.
    return r.opacity(r.ask(window, c_.atom("_NET_WM_WINDOW_OPACITY")));
}

XRead<bool> ClientReader::viewable(xcb_window_t window)
{
    Requests r{c_};
    return r.viewable(xcb_get_window_attributes(c_.xcb(), window));
}

XRead<WmClass> ClientReader::wmClass(xcb_window_t window)
{
    Requests r{c_};
    return r.wmClass(r.ask(window, XCB_ATOM_WM_CLASS));
}

XRead<QImage> ClientReader::icon(xcb_window_t window, int side)
{
    Requests r{c_};
    auto raw = r.list(r.ask(window, c_.ewmh()->_NET_WM_ICON, kIconPropertyLength), XCB_ATOM_CARDINAL);
    if (!raw.ok())
        return XRead<QImage>::fail(raw.status);
    QImage image = IconImage::closest(*raw.value, side);
    return image.isNull() ? XRead<QImage>::fail(XStatus::noValue) : XRead<QImage>::of(std::move(image));
}

// Fails with noValue when the hints name no icon or its pixmap can't be read or decoded. The mask
// is optional: if it can't be read, the image is returned unmasked.
XRead<QImage> ClientReader::hintsIcon(xcb_window_t window)
{
    Requests r{c_};
    // The property's type is WM_HINTS as well, hence the same atom twice.
    auto hints = r.list(r.ask(window, XCB_ATOM_WM_HINTS, kHintsLength), XCB_ATOM_WM_HINTS);
    if (!hints.ok())
        return XRead<QImage>::fail(hints.status);
    const std::optional<PropertyValues::HintsIcon> icon = PropertyValues::hintsIcon(*hints.value);
    if (!icon)
        return XRead<QImage>::fail(XStatus::noValue);
    // The hints hold just an id; the pixels stay on the server and take further requests.
    const std::optional<ServerPixmap> pixmap = ServerPixmap::read(c_, icon->pixmap);
    QImage image = pixmap ? PixmapImage::decode(pixmap->layout, pixmap->bits) : QImage();
    if (image.isNull())
        return XRead<QImage>::fail(XStatus::noValue);
    if (icon->mask != XCB_NONE) {
        if (const std::optional<ServerPixmap> mask = ServerPixmap::read(c_, icon->mask))
            image = PixmapImage::masked(image, mask->layout, mask->bits);
    }
    return XRead<QImage>::of(std::move(image));
}

// Queues the requests for one window without waiting for their replies. Each cookie must be
// redeemed in collect(), so a request added here needs its read there as well.
ClientReader::Cookies ClientReader::request(xcb_window_t window)
{
    Requests r{c_};
    const xcb_ewmh_connection_t* e = c_.ewmh();
    Cookies k;
    k.pid = r.ask(window, e->_NET_WM_PID);
    k.netName = r.ask(window, e->_NET_WM_NAME);
    k.wmName = r.ask(window, XCB_ATOM_WM_NAME);
    k.state = r.ask(window, e->_NET_WM_STATE);
    k.type = r.ask(window, e->_NET_WM_WINDOW_TYPE);
    k.transient = r.ask(window, XCB_ATOM_WM_TRANSIENT_FOR);
    k.desktop = r.ask(window, e->_NET_WM_DESKTOP);
    k.allowed = r.ask(window, e->_NET_WM_ALLOWED_ACTIONS);
    k.extents = r.ask(window, e->_NET_FRAME_EXTENTS);
    k.opacity = r.ask(window, c_.atom("_NET_WM_WINDOW_OPACITY"));
    k.wmClass = r.ask(window, XCB_ATOM_WM_CLASS);
    k.geometry = xcb_get_geometry(c_.xcb(), window);
    k.origin = xcb_translate_coordinates(c_.xcb(), window, c_.root(), 0, 0);
    k.attributes = xcb_get_window_attributes(c_.xcb(), window);
    return k;
}

ClientInfo ClientReader::collect(xcb_window_t window, const Cookies& k)
{
    // Every cookie is answered, also for a window that has gone, so none is left behind.
    Requests r{c_};
    ClientInfo info;
    info.window = window;
    auto pid = r.cardinal(k.pid);
    // Both reads run before firstOf() chooses, so the reply for WM_NAME is consumed even if it
    // isn't used.
    auto title = firstOf(r.netName(k.netName), r.wmName(k.wmName));
    auto state = r.state(k.state);
    auto type = r.type(k.type);
    auto transient = r.cardinal(k.transient, XCB_ATOM_WINDOW);
    auto desktop = r.cardinal(k.desktop);
    auto allowed = r.allowed(k.allowed);
    auto opacity = r.opacity(k.opacity);
    auto wmClass = r.wmClass(k.wmClass);
    auto frame = r.frame(k.geometry, k.origin, k.extents);
    auto viewable = r.viewable(k.attributes);
    // The attributes were requested last, so a window destroyed partway through the batch is
    // noticed even if earlier reads succeeded. Only badWindow clears the flag; another failure
    // leaves it set.
    info.exists = viewable.status != XStatus::badWindow;
    if (pid.ok())
        info.pid = pid_t(*pid.value);
    info.title = title.value;
    // Absent properties already became defaults in Requests; value_or covers reads that failed.
    // Title, desktop, opacity and the like stay empty instead.
    info.state = state.value.value_or(ClientState{});
    info.type = type.value.value_or(WindowType::none);
    info.transientFor = transient.value;
    info.desktop = desktop.value;
    info.allowed = allowed.value.value_or(AllowedActions{});
    info.opacity = opacity.value;
    info.wmClass = wmClass.value;
    info.frame = frame.value;
    info.viewable = viewable.value.value_or(false);
    return info;
}

// Works in passes so that the waiting doesn't grow with each window: send everything, read
// everything, then do the same for missing process ids. With 14 requests per window, 20 windows
// put 280 requests in flight before the first wait.
QList<ClientInfo> ClientReader::describe(const QList<xcb_window_t>& windows)
{
    QList<Cookies> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t window : windows)
        cookies.append(request(window));
    QList<ClientInfo> result;
    result.reserve(windows.size());
    for (qsizetype i = 0; i < windows.size(); ++i)
        result.append(collect(windows[i], cookies[i]));
    // Holds pointers into result, which must therefore not grow or be copied until the last loop
    // is done.
    QList<std::pair<ClientInfo*, xcb_res_query_client_ids_cookie_t>> unnamed;
    for (ClientInfo& info : result) {
        if (info.exists && !info.pid)
            unnamed.append({&info, askOwner(c_, info.window)});
    }
    // A separate loop, so that every owner query is sent before the first reply is awaited.
    for (auto& [info, cookie] : unnamed)
        info->pid = ownerPid(c_, cookie);
    return result;
}

QList<std::optional<pid_t>> ClientReader::owners(const QList<xcb_window_t>& windows,
                                                 const QHash<xcb_window_t, pid_t>& known)
{
    // A window's process never changes: the observers' hub answers for the windows it has seen,
    // the caller for those it has, and only the others are asked about.
    const QHash<xcb_window_t, pid_t> seen = X11ObserverHub::knownProcesses();
    Requests r{c_};
    // Starts with every entry absent; the index stored beside each cookie puts late answers back
    // in the caller's order.
    QList<std::optional<pid_t>> owners(windows.size());
    QList<std::pair<qsizetype, xcb_get_property_cookie_t>> asked;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        // The hub's answer wins over the caller's. If the two together know 7 of 10 windows, 3
        // property requests are sent.
        if (const auto owner = seen.constFind(windows[i]); owner != seen.constEnd())
            owners[i] = *owner;
        else if (const auto told = known.constFind(windows[i]); told != known.constEnd())
            owners[i] = *told;
        else
            asked.append({i, r.ask(windows[i], c_.ewmh()->_NET_WM_PID)});
    }
    QList<std::pair<qsizetype, xcb_res_query_client_ids_cookie_t>> unnamed;
    for (const auto& [i, cookie] : asked) {
        const XRead<uint32_t> raw = r.cardinal(cookie);
        if (raw.ok())
            owners[i] = pid_t(*raw.value);
        else if (raw.status == XStatus::noValue)
            unnamed.append({i, askOwner(c_, windows[i])});
    }
    for (const auto& [i, cookie] : unnamed)
        owners[i] = ownerPid(c_, cookie);
    return owners;
}

QList<xcb_window_t> ClientReader::madeBy(const QList<xcb_window_t>& windows, pid_t pid,
                                         const QHash<xcb_window_t, pid_t>& known)
{
    const QList<std::optional<pid_t>> made = owners(windows, known);
    QList<xcb_window_t> mine;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        // An absent owner compares unequal to any pid, so windows of unknown origin are left out.
        if (made[i] == pid)
            mine.append(windows[i]);
    }
    return mine;
}

QList<ClientInfo> ClientReader::windowsOf(pid_t pid, Order order, const QHash<xcb_window_t, pid_t>& known)
{
    // A list that can't be read counts as empty, so the caller gets no windows rather than an
    // error.
    QList<xcb_window_t> ids = (order == Order::frontToBack ? clientListStacking() : clientList())
                                  .value.value_or(QList<xcb_window_t>{});
    // The stacking list runs bottom to top: A, B, C with C uppermost becomes C, B, A.
    if (order == Order::frontToBack)
        std::reverse(ids.begin(), ids.end());
    QList<ClientInfo> windows = describe(madeBy(ids, pid, known));
    // Checks again with the fresh description: a window may have gone since the list was read, and
    // an owner taken from the hub or from known may not match what the window reports now.
    windows.removeIf([pid](const ClientInfo& w) { return !w.exists || w.pid != pid; });
    return windows;
}

} // namespace platform::x11
