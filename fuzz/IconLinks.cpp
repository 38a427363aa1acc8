// A site's home page as the site serves it: the icons its head declares are taken only on
// the site's own host, over HTTPS, once each.
#include "FuzzInput.h"

#include "browserdata/SiteIconDownload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QUrl home(QStringLiteral("https://www.example.com/"));
    const QList<QUrl> icons = SiteIconDownload::declaredIcons(FuzzInput::text(data, size), home);
    for (qsizetype i = 0; i < icons.size(); ++i) {
        const QUrl& icon = icons[i];
        if (!icon.isValid() || icon.scheme() != QLatin1String("https") || icon.host() != home.host()
            || icon.hasQuery() || !icon.userInfo().isEmpty() || icons.indexOf(icon) != i)
            __builtin_trap();
    }
    return 0;
}
