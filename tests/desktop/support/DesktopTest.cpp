/*
 * Brings windows into a known state before a test goes on. Both helpers send their request and
 * then ask the server again and again inside waitUntil(), because the window manager acts in its
 * own time and a request that was sent is not yet one that was carried out.
 */
#include "desktop/support/DesktopTest.h"

#include "platform/x11/ClientReader.h"

#include <xcb/xcb_ewmh.h>

#include <algorithm>

using platform::x11::ClientReader;
using platform::x11::XReply;

std::unique_ptr<TestWindow> DesktopTest::managedWindow(const TestWindow::Spec& spec)
{
    auto window = TestWindow::create(*desktop_, spec);
    if (!window)
        return nullptr;
    // Managed means mapped by the window manager with the asked-for states in place:
    // openbox rewrites the state list after it lists a new client.
    platform::x11::Connection& x = desktop_->x();
    const xcb_window_t id = window->id();
    QList<xcb_atom_t> states;
    for (const QByteArray& s : spec.states)
        states.append(x.atom(s.constData()));
    ClientReader reader(x);
    const bool managed = desktop_->waitUntil([&] {
        // An absent answer counts as not managed yet, so the wait simply tries again.
        if (!reader.clientList().value.value_or(QList<xcb_window_t>{}).contains(id) || !reader.viewable(id).value.value_or(false))
            return false;
        const auto cookie = xcb_get_property(x.xcb(), 0, id, x.ewmh()->_NET_WM_STATE, XCB_ATOM_ATOM, 0, 64);
        XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(x.xcb(), cookie, nullptr));
        if (!reply)
            return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes and an atom takes four, so 12 bytes give three states. A missing
        // property gives an empty list, which satisfies only a spec that asks for no states.
        const QList<xcb_atom_t> present(atoms, atoms + xcb_get_property_value_length(reply.get()) / 4);
        return std::all_of(states.begin(), states.end(), [&](xcb_atom_t a) { return present.contains(a); });
    });
    return managed ? std::move(window) : nullptr;
}

void DesktopTest::moveAway(xcb_window_t window, uint32_t number)
{
    xcb_ewmh_request_change_wm_desktop(connection().ewmh(), connection().screenNumber(), window, number,
                                       XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    connection().flush();
    ClientReader reader(connection());
    // An unanswered viewable query counts as still shown, so the wait ends only on a definite no.
    ASSERT_TRUE(desktop().waitUntil(
        [&] { return reader.desktop(window).value == number && !reader.viewable(window).value.value_or(true); }));
}
