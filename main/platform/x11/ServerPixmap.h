#pragma once

#include "platform/x11/Connection.h"
#include "platform/x11/PixmapImage.h"

#include <optional>

namespace platform::x11 {

// The contents of a pixmap on the server, with their layout. Only bitmaps and pixmaps of
// the screen's depth are read: those are what icons come as.
struct ServerPixmap {
    PixmapImage::Layout layout;
    QByteArray bits;

    // Absent when the pixmap is gone, of another depth, or the server does not describe it.
    static std::optional<ServerPixmap> read(Connection& c, xcb_pixmap_t pixmap);
};

} // namespace platform::x11
