/*
 * Makes plain X windows with chosen properties, each on a connection of its own, so that it
 * appears as a separate client. Everything a window manager reads at mapping is set first, and the
 * map request comes last. The calls only flush, so a test must itself wait for the window to
 * appear, change or go.
 */
#include "desktop/support/TestWindow.h"

#include "desktop/support/VirtualDesktop.h"

#include <xcb/xcb_icccm.h>

using platform::x11::Connection;

namespace {
// The largest 32-bit value stands for full opacity; 0.5 is stored as 2147483647, its fraction cut
// off.
constexpr double kOpaque = 4294967295.0;

void setAtoms(Connection& c, xcb_window_t w, xcb_atom_t property, const QList<xcb_atom_t>& atoms)
{
    // Format 32 makes the length a count of atoms, not of bytes. Replace mode discards an earlier
    // value.
    xcb_change_property(c.xcb(), XCB_PROP_MODE_REPLACE, w, property, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                        atoms.constData());
}

void setCardinals(Connection& c, xcb_window_t w, xcb_atom_t property, const QList<uint32_t>& values)
{
    xcb_change_property(c.xcb(), XCB_PROP_MODE_REPLACE, w, property, XCB_ATOM_CARDINAL, 32, uint32_t(values.size()),
                        values.constData());
}
} // namespace

std::unique_ptr<TestWindow> TestWindow::create(VirtualDesktop& desktop, const Spec& spec)
{
    auto connection = Connection::open(desktop.display());
    if (!connection)
        return nullptr;
    std::unique_ptr<TestWindow> result(new TestWindow(std::move(connection)));
    Connection& c = *result->c_;
    const xcb_window_t w = xcb_generate_id(c.xcb());
    result->window_ = w;
    const QPoint at = spec.position.value_or(QPoint(0, 0));
    const uint32_t background = c.screen()->white_pixel;
    xcb_create_window(c.xcb(), XCB_COPY_FROM_PARENT, w, c.root(), int16_t(at.x()), int16_t(at.y()),
                      uint16_t(spec.size.width()), uint16_t(spec.size.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &background);
    if (!spec.title.isEmpty())
        result->setTitle(spec.title);
    if (spec.legacyTitle) {
        // The older WM_NAME property in Latin-1, separate from the UTF-8 title, so a window can
        // carry either, both or neither.
        const QByteArray latin1 = spec.legacyTitle->toLatin1();
        xcb_icccm_set_wm_name(c.xcb(), w, XCB_ATOM_STRING, 8, uint32_t(latin1.size()), latin1.constData());
    }
    if (!spec.type.isEmpty())
        setAtoms(c, w, c.ewmh()->_NET_WM_WINDOW_TYPE, {c.atom(spec.type.constData())});
    QList<xcb_atom_t> states;
    for (const QByteArray& s : spec.states)
        states.append(c.atom(s.constData()));
    // Setting the state directly is meant for a window not yet mapped; once it is mapped, a change
    // is requested from the window manager by message.
    if (!states.isEmpty())
        setAtoms(c, w, c.ewmh()->_NET_WM_STATE, states);
    if (spec.transientFor)
        xcb_icccm_set_wm_transient_for(c.xcb(), w, *spec.transientFor);
    if (spec.pid)
        setCardinals(c, w, c.ewmh()->_NET_WM_PID, {*spec.pid});
    if (!spec.icon.isEmpty())
        setCardinals(c, w, c.ewmh()->_NET_WM_ICON, spec.icon);
    if (spec.opacity)
        setCardinals(c, w, c.atom("_NET_WM_WINDOW_OPACITY"), {uint32_t(*spec.opacity * kOpaque)});
    // Two null-terminated strings, the instance and then the class. The literal keeps the inner
    // null, so the size is 22 bytes; measuring it as a C string would stop at 10.
    const QByteArray wmClass = QByteArrayLiteral("testwindow\0TestWindow\0");
    xcb_icccm_set_wm_class(c.xcb(), w, uint32_t(wmClass.size()), wmClass.constData());
    if (spec.position) {
        xcb_size_hints_t hints{};
        // The 1 marks the position as the user's choice. Window managers commonly place a window
        // themselves unless such a hint is given, whatever coordinates it was created with.
        xcb_icccm_size_hints_set_position(&hints, 1, at.x(), at.y());
        xcb_icccm_set_wm_normal_hints(c.xcb(), w, &hints);
    }
    xcb_map_window(c.xcb(), w);
    c.flush();
    return result;
}

void TestWindow::setTitle(const QString& title)
{
    const QByteArray utf8 = title.toUtf8();
    // Format 8 makes the length a count of bytes, so it is taken from the encoded text: "é" is one
    // character but two bytes.
    xcb_change_property(c_->xcb(), XCB_PROP_MODE_REPLACE, window_, c_->ewmh()->_NET_WM_NAME, c_->ewmh()->UTF8_STRING, 8,
                        uint32_t(utf8.size()), utf8.constData());
    c_->flush();
}

void TestWindow::destroy()
{
    // The connection stays open and window_ keeps the old id, which no longer names a window once
    // the server has handled this.
    xcb_destroy_window(c_->xcb(), window_);
    c_->flush();
}
