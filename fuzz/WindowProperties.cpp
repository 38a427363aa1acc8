// The other window properties as other clients may set them: names, classes, state and type
// lists, frame extents, WM_HINTS, and the icon pixmaps those name, as the server hands them over.
#include "FuzzInput.h"

#include "platform/x11/PixmapImage.h"
#include "platform/x11/PropertyValues.h"

#include <cstring>

using namespace platform::x11;

namespace {

// Atoms as a server might number them.
xcb_ewmh_connection_t atoms()
{
    xcb_ewmh_connection_t e{};
    e._NET_WM_STATE_HIDDEN = 301;
    e._NET_WM_STATE_MODAL = 302;
    e._NET_WM_STATE_STICKY = 303;
    e._NET_WM_STATE_SKIP_TASKBAR = 304;
    e._NET_WM_WINDOW_TYPE_NORMAL = 305;
    e._NET_WM_WINDOW_TYPE_DIALOG = 306;
    e._NET_WM_WINDOW_TYPE_DOCK = 307;
    e._NET_WM_ACTION_CLOSE = 308;
    e._NET_WM_ACTION_MINIMIZE = 309;
    return e;
}

// The layout of a pixmap as GetImage and the server's setup describe it, from the input's
// first bytes.
PixmapImage::Layout layoutOf(const QByteArray& header)
{
    const auto byte = [&](int i) { return int(uint8_t(header[i])); };
    PixmapImage::Layout layout;
    layout.width = byte(0) | byte(1) << 8;
    layout.height = byte(2) | byte(3) << 8;
    layout.depth = byte(4);
    layout.bitsPerPixel = byte(5);
    layout.scanlinePad = byte(6);
    layout.mostSignificantByteFirst = byte(7) & 1;
    layout.mostSignificantBitFirst = byte(7) & 2;
    layout.redMask = 0xff0000u >> (byte(8) % 24);
    layout.greenMask = 0x00ff00u;
    layout.blueMask = 0x0000ffu << (byte(9) % 24);
    return layout;
}

constexpr int kLayoutBytes = 10;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const xcb_ewmh_connection_t ewmh = atoms();
    const QByteArray bytes = FuzzInput::bytes(data + 1, size - 1);
    const PropertyValues::Value value{data[0] & 1 ? xcb_atom_t(XCB_ATOM_STRING) : xcb_atom_t(XCB_ATOM_CARDINAL), bytes};
    switch (data[0] >> 1) {
    case 0:
        PropertyValues::utf8Text(value);
        PropertyValues::legacyText(value);
        break;
    case 1:
        PropertyValues::wmClass(value);
        break;
    case 2: {
        const QList<uint32_t> list = PropertyValues::cardinals(value);
        PropertyValues::firstCardinal(value);
        PropertyValues::state(list, ewmh);
        PropertyValues::type(list, ewmh);
        PropertyValues::allowedActions(list, ewmh);
        PropertyValues::hintsIcon(list);
        break;
    }
    case 3: {
        // The window's place and size as GetGeometry gives them, then the extents.
        if (bytes.size() < 8)
            break;
        int16_t x = 0, y = 0;
        uint16_t width = 0, height = 0;
        std::memcpy(&x, bytes.constData(), 2);
        std::memcpy(&y, bytes.constData() + 2, 2);
        std::memcpy(&width, bytes.constData() + 4, 2);
        std::memcpy(&height, bytes.constData() + 6, 2);
        PropertyValues::framed(QRect(x, y, width, height), PropertyValues::cardinals({XCB_ATOM_CARDINAL, bytes.mid(8)}));
        break;
    }
    default: {
        if (bytes.size() < 2 * kLayoutBytes)
            break;
        const QImage image = PixmapImage::decode(layoutOf(bytes.left(kLayoutBytes)), bytes.mid(2 * kLayoutBytes));
        if (!image.isNull())
            PixmapImage::masked(image, layoutOf(bytes.mid(kLayoutBytes, kLayoutBytes)), bytes.mid(2 * kLayoutBytes));
        break;
    }
    }
    return 0;
}
