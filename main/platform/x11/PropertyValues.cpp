/*
 * Turns raw property replies into typed values. of() wraps a reply without copying; cardinals()
 * and the text readers decode its bytes, and the remaining functions interpret the lists of
 * numbers that cardinals() yields. Lengths are checked before reading, as other clients choose the
 * contents. Atoms are compared with those in the EWMH connection, which must have been filled in
 * beforehand.
 */
#include "platform/x11/PropertyValues.h"

#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cstring>

namespace platform::x11::PropertyValues {

namespace {
// WM_HINTS: nine 32-bit fields, of which these are read.
constexpr qsizetype kHintsFlags = 0, kHintsIconPixmap = 3, kHintsIconMask = 7;
// No window border is wider than this many pixels; larger extents are taken as nonsense.
constexpr uint32_t kLargestExtent = 1 << 15;
} // namespace

Value of(const xcb_get_property_reply_t* reply)
{
    return {reply->type, QByteArray::fromRawData(static_cast<const char*>(xcb_get_property_value(reply)),
                                                 xcb_get_property_value_length(reply))};
}

QList<uint32_t> cardinals(const Value& value)
{
    // The division drops an incomplete last item: 10 bytes give 2 items. Copying the bytes avoids
    // reading them through a pointer that may not be aligned for 32 bits.
    QList<uint32_t> items(value.bytes.size() / 4);
    if (!items.isEmpty())
        std::memcpy(items.data(), value.bytes.constData(), size_t(items.size()) * 4);
    return items;
}

std::optional<uint32_t> firstCardinal(const Value& value)
{
    if (value.bytes.size() < 4)
        return std::nullopt;
    uint32_t first = 0;
    std::memcpy(&first, value.bytes.constData(), 4);
    return first;
}

QString utf8Text(const Value& value) { return QString::fromUtf8(value.bytes); }

QString legacyText(const Value& value)
{
    return value.type == XCB_ATOM_STRING ? QString::fromLatin1(value.bytes) : utf8Text(value);
}

std::optional<WmClass> wmClass(const Value& value)
{
    // "term\0Term\0" splits into "term", "Term" and an empty rest that is ignored. "term" without
    // a NUL is a single part and gives no value.
    const QList<QByteArray> parts = value.bytes.split('\0');
    if (parts.size() < 2)
        return std::nullopt;
    return WmClass{QString::fromLatin1(parts[0]), QString::fromLatin1(parts[1])};
}

ClientState state(const QList<uint32_t>& atoms, const xcb_ewmh_connection_t& e)
{
    ClientState state;
    for (uint32_t atom : atoms) {
        // Flags add up over the list, so order and repeats do not matter, and unknown atoms change
        // nothing.
        state.hidden |= atom == e._NET_WM_STATE_HIDDEN;
        state.modal |= atom == e._NET_WM_STATE_MODAL;
        state.sticky |= atom == e._NET_WM_STATE_STICKY;
        state.skipTaskbar |= atom == e._NET_WM_STATE_SKIP_TASKBAR;
    }
    return state;
}

WindowType type(const QList<uint32_t>& atoms, const xcb_ewmh_connection_t& e)
{
    const std::pair<xcb_atom_t, WindowType> known[] = {
        {e._NET_WM_WINDOW_TYPE_NORMAL, WindowType::normal},
        {e._NET_WM_WINDOW_TYPE_DIALOG, WindowType::dialog},
        {e._NET_WM_WINDOW_TYPE_UTILITY, WindowType::utility},
        {e._NET_WM_WINDOW_TYPE_TOOLBAR, WindowType::toolbar},
        {e._NET_WM_WINDOW_TYPE_MENU, WindowType::menu},
        {e._NET_WM_WINDOW_TYPE_SPLASH, WindowType::splash},
        {e._NET_WM_WINDOW_TYPE_DOCK, WindowType::dock},
        {e._NET_WM_WINDOW_TYPE_DESKTOP, WindowType::desktop},
        {e._NET_WM_WINDOW_TYPE_NOTIFICATION, WindowType::notification},
    };
    // The window's own order decides, not the table's: an unknown atom followed by the dialog atom
    // gives dialog. Unknown atoms alone give other, an empty list none.
    for (uint32_t atom : atoms) {
        for (const auto& [candidate, kind] : known) {
            if (atom == candidate)
                return kind;
        }
    }
    return atoms.isEmpty() ? WindowType::none : WindowType::other;
}

AllowedActions allowedActions(const QList<uint32_t>& atoms, const xcb_ewmh_connection_t& e)
{
    return {atoms.contains(e._NET_WM_ACTION_CLOSE), atoms.contains(e._NET_WM_ACTION_MINIMIZE)};
}

QRect framed(const QRect& window, const QList<uint32_t>& e)
{
    // The limit also keeps the conversions to int below in range.
    if (e.size() != 4 || std::any_of(e.begin(), e.end(), [](uint32_t extent) { return extent > kLargestExtent; }))
        return window;
    // The extents come as left, right, top, bottom, while adjusted() takes left, top, right,
    // bottom. A 200x150 window at (100, 100) with extents 1, 1, 20, 1 becomes 202x171 at (99, 80).
    return window.adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
}

std::optional<HintsIcon> hintsIcon(const QList<uint32_t>& fields)
{
    // A field past the end reads as 0, which equals XCB_NONE, so a short value with the mask flag
    // set still ends up without a mask.
    auto field = [&](qsizetype index) { return index < fields.size() ? fields[index] : 0u; };
    const uint32_t flags = field(kHintsFlags);
    // The flag tells whether the field was set at all; without it the number there means nothing.
    if (!(flags & XCB_ICCCM_WM_HINT_ICON_PIXMAP) || field(kHintsIconPixmap) == XCB_NONE)
        return std::nullopt;
    HintsIcon icon{field(kHintsIconPixmap), XCB_NONE};
    if (flags & XCB_ICCCM_WM_HINT_ICON_MASK)
        icon.mask = field(kHintsIconMask);
    return icon;
}

} // namespace platform::x11::PropertyValues
