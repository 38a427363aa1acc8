/*
 * Pins the table that maps a browser's bundle identifier to its folder on Linux, and checks that
 * it covers the browsers known to the tab switching code.
 */
#include "browserdata/SupportedBrowsers.h"

#include "browser/ChromeSwitchUnit.h"

#include <gtest/gtest.h>

TEST(SupportedBrowsers, TheTabBrowsersVivaldiAndOperaWithTheirLinuxFolders)
{
    // The exact count makes an added or dropped entry fail here even when no lookup below touches
    // it.
    EXPECT_EQ(SupportedBrowsers::browsers().size(), 14);
    for (const QString& bundleID : ChromeSwitchUnits::tabBrowsers())
        EXPECT_TRUE(SupportedBrowsers::supports(bundleID)) << bundleID.toStdString();
    EXPECT_TRUE(SupportedBrowsers::supports(QStringLiteral("com.vivaldi.Vivaldi")));
    EXPECT_EQ(SupportedBrowsers::browsers().value("com.brave.Browser.beta"), "BraveSoftware/Brave-Browser-Beta");
    EXPECT_EQ(SupportedBrowsers::browsers().value("com.google.Chrome"), "google-chrome");
    EXPECT_EQ(SupportedBrowsers::browsers().value("org.chromium.Chromium"), "chromium");
    EXPECT_EQ(SupportedBrowsers::browsers().value("com.microsoft.edgemac"), "microsoft-edge");
    EXPECT_EQ(SupportedBrowsers::browsers().value("com.operasoftware.Opera"), "opera");
    EXPECT_FALSE(SupportedBrowsers::supports(QStringLiteral("com.tinyspeck.slackmacgap")));
    // A missing identifier counts as unsupported.
    EXPECT_FALSE(SupportedBrowsers::supports(std::nullopt));
    // The key is the folder, not the bundle identifier, and the comparison fixes the order: snap
    // first, then Flatpak.
    EXPECT_EQ(SupportedBrowsers::packagedFolders("chromium"),
              QStringList({"snap/chromium/common/chromium", ".var/app/org.chromium.Chromium/config/chromium"}));
    EXPECT_TRUE(SupportedBrowsers::packagedFolders("google-chrome-beta").isEmpty());
}
