// .desktop files as any installed package may ship them.
#include "FuzzInput.h"

#include "platform/x11/DesktopEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QStringList languages{QStringLiteral("ja_JP"), QStringLiteral("ja")};
    platform::x11::DesktopEntry::parse(QStringLiteral("/usr/share/applications/fuzz.desktop"),
                                       FuzzInput::bytes(data, size), languages);
    return 0;
}
