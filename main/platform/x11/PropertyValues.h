#pragma once

#include "platform/x11/ClientInfo.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdint>
#include <optional>

namespace platform::x11 {

// The values of window properties as the server hands them over. Other clients set them,
// so a value may be of any length, any format and any contents: nothing is read beyond what
// the reply holds, and what does not fit gives no value.
namespace PropertyValues {

// A property's value: its type and its bytes (the caller has checked its format).
struct Value {
    xcb_atom_t type = XCB_NONE;
    QByteArray bytes;
};
// The value a reply holds, not copied: it lives as long as the reply.
Value of(const xcb_get_property_reply_t* reply);

// The 32-bit items of a format-32 value (CARDINAL, WINDOW, ATOM lists).
QList<uint32_t> cardinals(const Value& value);
std::optional<uint32_t> firstCardinal(const Value& value);

// _NET_WM_NAME: UTF-8, whose invalid sequences become replacement characters.
QString utf8Text(const Value& value);
// WM_NAME: Latin-1 as STRING; UTF8_STRING and compound text are read as UTF-8, which covers
// the ASCII that compound text starts with.
QString legacyText(const Value& value);
// WM_CLASS: instance and class, each ended by a NUL; absent with fewer than two parts.
std::optional<WmClass> wmClass(const Value& value);

ClientState state(const QList<uint32_t>& atoms, const xcb_ewmh_connection_t& ewmh);
WindowType type(const QList<uint32_t>& atoms, const xcb_ewmh_connection_t& ewmh);
AllowedActions allowedActions(const QList<uint32_t>& atoms, const xcb_ewmh_connection_t& ewmh);

// The window's rectangle grown by _NET_FRAME_EXTENTS (left, right, top, bottom); as it is
// when the extents are not four numbers or are too large to be borders.
QRect framed(const QRect& window, const QList<uint32_t>& extents);

// The icon pixmap and its mask named by WM_HINTS; a field the value does not reach (older
// clients write fewer fields) is not there.
struct HintsIcon {
    xcb_pixmap_t pixmap = XCB_NONE;
    xcb_pixmap_t mask = XCB_NONE;
};
std::optional<HintsIcon> hintsIcon(const QList<uint32_t>& fields);

} // namespace PropertyValues

} // namespace platform::x11
