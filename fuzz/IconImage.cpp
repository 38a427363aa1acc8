// An icon's bytes as a site, a browser's database or the icon cache hand them over: any
// format, any claimed size. A picture comes out no larger than an icon, or none does.
#include "FuzzInput.h"

#include "browserdata/BrowserInfoProvider.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QImage> image = BrowserInfoProvider::faviconImage(FuzzInput::bytes(data, size));
    if (image
        && (image->isNull() || image->width() > BrowserInfoProvider::faviconPixelSize
            || image->height() > BrowserInfoProvider::faviconPixelSize))
        __builtin_trap();
    return 0;
}
