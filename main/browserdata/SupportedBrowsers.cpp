#include "browserdata/SupportedBrowsers.h"

const QHash<QString, QString>& SupportedBrowsers::browsers()
{
    static const QHash<QString, QString> table{
        {"com.google.Chrome", "Google/Chrome"},
        {"com.google.Chrome.beta", "Google/Chrome Beta"},
        {"com.google.Chrome.dev", "Google/Chrome Dev"},
        {"com.google.Chrome.canary", "Google/Chrome Canary"},
        {"org.chromium.Chromium", "Chromium"},
        {"com.microsoft.edgemac", "Microsoft Edge"},
        {"com.microsoft.edgemac.Beta", "Microsoft Edge Beta"},
        {"com.microsoft.edgemac.Dev", "Microsoft Edge Dev"},
        {"com.microsoft.edgemac.Canary", "Microsoft Edge Canary"},
        {"com.brave.Browser", "BraveSoftware/Brave-Browser"},
        {"com.brave.Browser.beta", "BraveSoftware/Brave-Browser-Beta"},
        {"com.brave.Browser.nightly", "BraveSoftware/Brave-Browser-Nightly"},
        {"com.vivaldi.Vivaldi", "Vivaldi"},
    };
    return table;
}

bool SupportedBrowsers::supports(const std::optional<QString>& bundleID)
{
    return bundleID && browsers().contains(*bundleID);
}
