/*
 * Answers every query from one fixed table of browsers. The bundle-to-folder hash is derived from
 * it on first use and also serves the support check, while packaged locations come from scanning
 * the table itself. A row added there reaches all three lookups.
 */
#include "browserdata/SupportedBrowsers.h"

namespace {

struct Browser {
    QString bundleID;
    // Must differ in each row: packagedFolders() stops at the first match, so a later row with the
    // same folder would be ignored.
    QString folder;
    QStringList packaged;
};

const QList<Browser>& table()
{
    static const QList<Browser> browsers{
        {"com.google.Chrome", "google-chrome", {".var/app/com.google.Chrome/config/google-chrome"}},
        {"com.google.Chrome.beta", "google-chrome-beta", {}},
        {"com.google.Chrome.dev", "google-chrome-unstable", {}},
        {"com.google.Chrome.canary", "google-chrome-canary", {}},
        {"org.chromium.Chromium",
         "chromium",
         {"snap/chromium/common/chromium", ".var/app/org.chromium.Chromium/config/chromium"}},
        {"com.microsoft.edgemac", "microsoft-edge", {".var/app/com.microsoft.Edge/config/microsoft-edge"}},
        {"com.microsoft.edgemac.Beta", "microsoft-edge-beta", {}},
        {"com.microsoft.edgemac.Dev", "microsoft-edge-dev", {}},
        {"com.microsoft.edgemac.Canary", "microsoft-edge-canary", {}},
        {"com.brave.Browser",
         "BraveSoftware/Brave-Browser",
         {"snap/brave/current/.config/BraveSoftware/Brave-Browser",
          ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser"}},
        {"com.brave.Browser.beta", "BraveSoftware/Brave-Browser-Beta", {}},
        {"com.brave.Browser.nightly", "BraveSoftware/Brave-Browser-Nightly", {}},
        {"com.vivaldi.Vivaldi", "vivaldi", {".var/app/com.vivaldi.Vivaldi/config/vivaldi"}},
        {"com.operasoftware.Opera", "opera", {"snap/opera/current/.config/opera", ".var/app/com.opera.Opera/config/opera"}},
    };
    return browsers;
}

} // namespace

const QHash<QString, QString>& SupportedBrowsers::browsers()
{
    // Built once, even if threads race on the first call; a repeated bundle identifier would keep
    // its last row's folder.
    static const QHash<QString, QString> folders = [] {
        QHash<QString, QString> byBundle;
        for (const Browser& browser : table())
            byBundle.insert(browser.bundleID, browser.folder);
        return byBundle;
    }();
    return folders;
}

bool SupportedBrowsers::supports(const std::optional<QString>& bundleID)
{
    // Presence is tested first because dereferencing an absent optional is undefined.
    return bundleID && browsers().contains(*bundleID);
}

QStringList SupportedBrowsers::packagedFolders(const QString& folder)
{
    for (const Browser& browser : table()) {
        if (browser.folder == folder)
            return browser.packaged;
    }
    // An unknown folder gives the same empty list as a known one without packaged paths, such as
    // "google-chrome-beta".
    return {};
}
