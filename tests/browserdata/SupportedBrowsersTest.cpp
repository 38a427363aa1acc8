#include "browserdata/SupportedBrowsers.h"

#include "browser/ChromeSwitchUnit.h"

#include <gtest/gtest.h>

TEST(SupportedBrowsers, TheTabBrowsersAndVivaldi)
{
    EXPECT_EQ(SupportedBrowsers::browsers().size(), 13);
    for (const QString& bundleID : ChromeSwitchUnits::tabBrowsers())
        EXPECT_TRUE(SupportedBrowsers::supports(bundleID)) << bundleID.toStdString();
    EXPECT_TRUE(SupportedBrowsers::supports(QStringLiteral("com.vivaldi.Vivaldi")));
    EXPECT_EQ(SupportedBrowsers::browsers().value("com.brave.Browser.beta"), "BraveSoftware/Brave-Browser-Beta");
    EXPECT_EQ(SupportedBrowsers::browsers().value("com.google.Chrome"), "Google/Chrome");
    EXPECT_FALSE(SupportedBrowsers::supports(QStringLiteral("com.tinyspeck.slackmacgap")));
    EXPECT_FALSE(SupportedBrowsers::supports(std::nullopt));
}
