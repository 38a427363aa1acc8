// _NET_WM_ICON as another client may set it: widths, heights and lengths that disagree.
#include "FuzzInput.h"

#include "platform/x11/IconImage.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int side = data[0];
    QList<uint32_t> property((size - 1) / 4);
    if (!property.isEmpty())
        std::memcpy(property.data(), data + 1, property.size() * 4);
    const QImage image = platform::x11::IconImage::closest(property, side);
    if (!image.isNull() && image.width() * qint64(image.height()) > property.size())
        __builtin_trap();
    return 0;
}
